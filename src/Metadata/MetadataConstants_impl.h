// The keys and labels of header metadata are process-wide objects built at
// load. They are built before the library's other load-time objects, so that
// those may copy them whatever the link order; among themselves they keep the
// order of their definitions within each source file.
#pragma once

#define VELMORA_METADATA_CONSTANT [[gnu::init_priority(200)]]
