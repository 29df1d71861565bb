// Start-up of the File-menu dialogs: their dialog schemas, and the prompts the project needs of
// them (Save As for an untitled project, the question before a file is replaced).
#pragma once

void FdlgStart();
/// Removes the prompts from the project.
void FdlgStop();
