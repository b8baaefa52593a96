// The main header of a JPEG 2000 codestream: its marker order and the
// segments an MXF JPEG 2000 picture sub-descriptor needs. Every byte read is
// passed on to an output chain, so the codestream need not be read again.
#pragma once

#include "DataIO/Chain.h"
#include "DataIO/SliceReader.h"
#include "DataIO/SyncWordFinder.h"
#include "Essence/JPEG2000/JPEG2000Types.h"
#include "Templates/auto_ptr.h"

namespace Velmora {
namespace Essence {
namespace JPEG2000 {

// Whether the marker 0xFF, code may come next in the state; advances the
// state.
bool checkMarker(JPEG2k_STATE& state, unsigned char code);

// Reads from the reader's position up to the end of the main header and the
// first tile-part (the whole tile-part when its Psot is set, else up to its
// SOD), decoding SIZ, COD, QCD, CRG and SOT and noting PPT, PLT, SOP and EPH;
// every byte consumed is appended to output in stream order. The finder must
// work on the same reader and match 0xFF followed by the marker code. Markers
// out of order, and segments whose lengths cannot hold them, set invalid and
// stop the parse; COD and QCD too short for their parameters throw
// InvalidFormat, a truncated segment NotEnoughData. The first
// ComponentRegistration and the final flag are not used. Returns an empty
// slice.
Templates::auto_ptr<DataIO::Slice>
readHeader(StartOfTilePart& sot, ImageTileSize& siz, CodingStyleDefault& cod, QuantisationDefault& qcd,
           ComponentRegistration& unusedCrg, JPEG2k_STATE& state, bool& invalid,
           DataIO::SyncWordFinder& finder, DataIO::Chain& output, DataIO::SliceReader* reader,
           MarkersFlags& flags, ImageTileSize& sizCopy, ComponentRegistration& crg, bool unused);

} // namespace JPEG2000
} // namespace Essence
} // namespace Velmora
