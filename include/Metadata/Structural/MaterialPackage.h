#pragma once

#include "Metadata/Structural/GenericPackage.h"
