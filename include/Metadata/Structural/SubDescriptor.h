#pragma once

#include "Metadata/Structural/GenericDescriptor.h"
