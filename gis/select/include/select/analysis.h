// The analysis commands and dialogs: calculated columns, aggregation by location, combine by
// value, combine selection and buffer.
#pragma once

struct CommandTable;

/// Registers the schemas of the analysis dialogs.
void AnaRegisterDialogs();
void AggRegisterDialogs();
void CombineRegisterDialogs();
void BufferRegisterDialogs();
void CalcRegisterDialogs();

/// Registers the analysis menu commands in the command table.
void SelRegisterAnalysisCommands(CommandTable& table);
