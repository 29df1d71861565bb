// The map database as the table-structure code sees it: columns of layers read and written as
// numbered column properties, table-level values as numbered file attributes, and the restructure
// of a table, which the whole-file operations above the database supply.
#pragma once

#include "dbf/tbsdatabase.h"

#include <functional>

struct MapDatabase;

/// Rewrites the open table of a file with a structure's columns; true when it was rewritten.
using TbsRestructureRun = std::function<bool(MapDatabase&, std::int32_t file, TbsHandle structure)>;

class DbTbsAccess final : public TbsDatabase
{
public:
    /// Without a restructure run, RestructureFile rewrites nothing and answers false.
    explicit DbTbsAccess(MapDatabase& db, TbsRestructureRun restructure = {});

    std::int32_t NextField(std::int32_t layer, std::int32_t after, int options) override;
    bool GetFieldProp(std::int32_t layer, std::int32_t field, int property, TbsValue& out) override;
    bool SetFieldProp(std::int32_t layer, std::int32_t field, int property, const TbsValue& value) override;
    bool GetFileProp(std::int32_t file, int attribute, TbsValue& out) override;
    void SetFileProp(std::int32_t file, int attribute, const TbsValue& value) override;
    bool FileWritable(std::int32_t file) override;
    void CommitFile(std::int32_t file) override;
    void Notify(int kind, std::int32_t layer) override;
    std::int32_t FindLayer(const std::string& name) override;
    std::int32_t FileLayer(std::int32_t file) override;
    std::int32_t LayerFile(std::int32_t layer) override;
    std::int32_t TablePart(std::int32_t layer) override;
    bool FileIsGeographic(std::int32_t file) override;
    int CheckCoordColumns(int xType, int xWidth, int xDecimals, int yType, int yWidth, int yDecimals,
                          const std::string& coordSys) override;
    bool RestructureFile(std::int32_t file, TbsHandle structure) override;

private:
    MapDatabase& db_;
    TbsRestructureRun restructure_;
};
