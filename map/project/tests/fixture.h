// The fixture of the project tests: the shared project fixture as it stands.
#pragma once

#include "testsupport/project.h"

using ProjectFixture = ProjectTest;
