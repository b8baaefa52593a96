#pragma once

#include "Metadata/Structural/Track.h"
