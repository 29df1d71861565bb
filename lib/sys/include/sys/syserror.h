// Error codes that the system services, or more than one module, record in the pending error (see
// qel/error.h). A code stands here once, under one name, whichever module raises it; callers
// compare the pending code against these names, never against bare numbers. The comments give the
// gist of the text the code shows (its class picks the heading: 2 notes, 3 file errors,
// 4 problems, 7 refused requests, 8 program errors, 9 limits, 10 resources, 11 failed operations).
#pragma once

#include "qel/error.h"

/// No further swap file could be opened, so virtual memory cannot grow.
inline constexpr ErrorCode kErrNoMoreSwapFiles{405};
/// A set can be renamed only within its own directory.
inline constexpr ErrorCode kErrRenameOtherDirectory{32995};
/// The disk is full: fewer bytes were written than asked.
inline constexpr ErrorCode kErrDiskFull{41362};
/// Not enough memory for the operation.
inline constexpr ErrorCode kErrOutOfMemory{41364};

// Notes.
/// No layer has this name.
inline constexpr ErrorCode kErrNoSuchLayer{8613};
/// The layer cannot be used for this: its name is taken, or it has no columns to give.
inline constexpr ErrorCode kErrLayerRefusedNote{8716};
/// A link names no open layer.
inline constexpr ErrorCode kErrNoLinkLayer{8921};

// File errors.
/// Access to a file was denied: a member of a set or an index file cannot be written.
inline constexpr ErrorCode kErrAccessDenied{12489};
/// A file, or a required member of a file set, was not found.
inline constexpr ErrorCode kErrFileNotFound{12491};
/// The file is already open.
inline constexpr ErrorCode kErrFileAlreadyOpen{12494};
/// A file of that name already exists.
inline constexpr ErrorCode kErrFileExists{12496};
/// A file could not be created or opened again.
inline constexpr ErrorCode kErrCannotCreate{12497};
/// A file could not be read to its end.
inline constexpr ErrorCode kErrCannotReadFile{12499};
/// Another program holds the file locked.
inline constexpr ErrorCode kErrFileLocked{12506};
/// The file is open for reading only.
inline constexpr ErrorCode kErrReadOnly{12505};
/// A file operation stopped after a failure: what it made was not stored.
inline constexpr ErrorCode kErrFileOperationStopped{12513};
/// A name is not valid, or names no layer of the file.
inline constexpr ErrorCode kErrBadName{12804};

// Problems.
/// A file's format is not the expected one.
inline constexpr ErrorCode kErrWrongFormat{16985};

// Refused requests.
/// An item, such as a coordinate system's name, cannot be used here.
inline constexpr ErrorCode kErrItemNotUsable{28783};
/// An expression or a pattern is not valid.
inline constexpr ErrorCode kErrBadExpression{29174};
/// An expression or a column cannot be used here.
inline constexpr ErrorCode kErrExpressionNotUsable{29176};
/// A value given in a request is not valid here.
inline constexpr ErrorCode kErrValueRefused{29179};
/// The layer cannot be used for this: its name is taken or blank, or no layer has it.
inline constexpr ErrorCode kErrLayerRefused{29196};
/// A command or a request failed.
inline constexpr ErrorCode kErrCommandFailed{29203};

// Program errors.
/// A file operation failed.
inline constexpr ErrorCode kErrFileOperationFailed{32877};
/// The table is not open.
inline constexpr ErrorCode kErrTableNotOpen{32878};
/// The file is not of the expected kind, or not open.
inline constexpr ErrorCode kErrWrongFileKind{32882};
/// What a call asked for, or needs to be given, does not exist.
inline constexpr ErrorCode kErrNotFound{32884};
/// A value passed to a call is not valid.
inline constexpr ErrorCode kErrBadArgument{33275};

// Limits, resources and failed operations.
/// No more layers can be made.
inline constexpr ErrorCode kErrNoMoreLayers{37275};
/// An operation stopped for want of resources.
inline constexpr ErrorCode kErrStoppedNoResources{41185};
/// Too many files, or indexes of a file, are open.
inline constexpr ErrorCode kErrTooManyFiles{41363};
/// A key belongs to another record.
inline constexpr ErrorCode kErrKeyTaken{45768};
