#pragma once

#include "Metadata/Structural/Sequence.h"
