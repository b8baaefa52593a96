/*
 * Checks the partition structure of a finished MXF file in two passes. The first walks the KLVs,
 * records each one's place and size, and decodes the partition packs and the random index pack;
 * the second compares the packs' fields with the places where things were really found. Findings
 * are collected as text in layout.problems rather than thrown, so one run can report several.
 * Offsets count from the end of the run-in, as the packs' own fields do.
 */
#include "MXFLayoutChecker.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Key.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "Packs/PartitionPack.h"
#include "Packs/PrimerPack.h"
#include "Packs/RandomIndexPack.h"
#include "Templates/auto_ptr.h"

#include <set>
#include <sstream>

using namespace Velmora;

namespace VelmoraTest {

namespace {

struct Item {
    KLV::Key key;
    unsigned long long offset; // pack offset
    unsigned long long size;   // whole KLV
};

std::string at(unsigned long long offset)
{
    return "at " + std::to_string(offset) + ": ";
}

// Grid sizes 0 and 1 put no demand on the offset, and the early test also avoids a division by
// zero.
bool onGrid(unsigned long long offset, unsigned kag)
{
    return kag <= 1 || offset % kag == 0;
}

} // namespace

Layout checkLayout(const unsigned char* bytes, unsigned long long size, const LayoutOptions& options)
{
    Layout layout;
    std::vector<Item> items;
    std::vector<size_t> packItems;
    // Checked first because the subtraction below would wrap round for a shorter file.
    if (size < options.runIn) {
        layout.problems.push_back("shorter than the run-in");
        return layout;
    }
    DataIO::Memory::MemoryDataSource source(bytes + options.runIn, size - options.runIn);
    KLV::Reader reader(source);
    try {
        while (!source.endOfStream()) {
            unsigned long long skipped = 0;
            Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
            Item item{packet->key(), packet->keyAbsoluteOffset(), packet->klvLength()};
            if (Packs::isPartitionPack(item.key)) {
                Packs::PartitionPack pack(*packet);
                // Zeroed at first: packAndFillBytes and essenceBytes depend on the items that
                // follow and are filled in by the second pass.
                PackRecord r{};
                r.offset = item.offset;
                r.kind = pack.partitionKind();
                r.status = item.key[14];
                r.thisPartition = pack.thisPartition();
                r.previousPartition = pack.previousPartition();
                r.footerPartition = pack.footerPartition();
                r.headerByteCount = pack.headerByteCount();
                r.indexByteCount = pack.indexByteCount();
                r.kagSize = pack.kagSize();
                r.bodySID = pack.bodySID();
                r.indexSID = pack.indexSID();
                r.bodyOffset = pack.bodyOffset();
                layout.packs.push_back(r);
                // The item is appended further down, so the current size is the index it will get;
                // packItems[p] thus leads from pack p to its place in items.
                packItems.push_back(items.size());
            } else if (Packs::isRandomIndexPack(item.key)) {
                Packs::RandomIndexPack rip(*packet);
                layout.hasRIP = true;
                for (Packs::RandomIndexPack::OffsetIterator it = rip.offsetIndexedBegin(); it != rip.offsetIndexedEnd();
                     ++it)
                    layout.rip.push_back(std::make_pair(it->first, it->second));
                // The pack must end exactly where the file does, so trailing bytes are reported as
                // well as a following KLV.
                if (item.offset + item.size != size - options.runIn)
                    layout.problems.push_back(at(item.offset) + "random index pack is not last");
            }
            items.push_back(item);
        }
    } catch (const Exceptions::BaseException& e) {
        // The remaining checks are skipped, since on a partial item list they would report
        // problems that merely follow from this one.
        std::ostringstream s;
        s << "KLV walk stopped after " << items.size() << " items: exception " << e.errorCode();
        layout.problems.push_back(s.str());
        return layout;
    }

    // Every offset at which a KLV begins, plus the end of the file. A byte count is plausible only
    // if it leads to one of these.
    std::set<unsigned long long> starts;
    for (const Item& item : items)
        starts.insert(item.offset);
    starts.insert(size - options.runIn);

    if (layout.packs.empty()) {
        layout.problems.push_back("no partition pack");
        return layout;
    }
    // Kind 2 is a header partition and kind 4 a footer.
    if (layout.packs.front().offset != 0 || layout.packs.front().kind != 2)
        layout.problems.push_back("the file does not begin with a header partition pack");

    // The first pack has no predecessor and must say 0. Packs at 0, 1000 and 5000 must therefore
    // name 0, 0 and 1000.
    unsigned long long previous = 0;
    for (size_t p = 0; p < layout.packs.size(); ++p) {
        PackRecord& pack = layout.packs[p];
        const std::string where = at(pack.offset);
        if (pack.thisPartition != pack.offset)
            layout.problems.push_back(where + "ThisPartition " + std::to_string(pack.thisPartition));
        if (pack.previousPartition != previous)
            layout.problems.push_back(where + "PreviousPartition " + std::to_string(pack.previousPartition) +
                                      ", expected " + std::to_string(previous));
        previous = pack.offset;
        // FooterPartition is compared in the footer alone, as earlier packs may have been written
        // before its place was known.
        if (pack.kind == 4 && pack.footerPartition != pack.offset)
            layout.problems.push_back(where + "footer's FooterPartition " + std::to_string(pack.footerPartition));
        if (pack.kind == 4 && p + 1 != layout.packs.size())
            layout.problems.push_back(where + "footer is not the last partition");

        // The partition's items run from first up to, but not including, last; i then moves past
        // the pack and the fill directly behind it.
        const size_t first = packItems[p];
        const size_t last = p + 1 < packItems.size() ? packItems[p + 1] : items.size();
        size_t i = first + 1;
        while (i < last && KLV::isFillItem(items[i].key))
            ++i;
        // HeaderByteCount starts to count here. If the partition holds nothing but the pack and
        // fill, the end of its last item is taken instead. A pack at 0 with fill up to 512 gives
        // 512 for both contentStart and packAndFillBytes.
        const unsigned long long contentStart =
            i < last ? items[i].offset : items[last - 1].offset + items[last - 1].size;
        pack.packAndFillBytes = contentStart - pack.offset;
        // Every fill item of the partition ends on its grid, which starts at
        // the partition pack.
        for (size_t f = first + 1; f < last; ++f)
            if (KLV::isFillItem(items[f].key) && !onGrid(items[f].offset + items[f].size - pack.offset, pack.kagSize))
                layout.problems.push_back(at(items[f].offset) + "fill ends off the KAG grid of " +
                                          std::to_string(pack.kagSize));
        if (pack.headerByteCount != 0) {
            if (i >= last || items[i].key != Packs::PrimerPack::key())
                layout.problems.push_back(where + "header metadata does not begin with a primer pack");
        }
        // With content from 512 and a HeaderByteCount of 1024, some KLV has to start at 1536. A
        // count of 0 leaves metadataEnd at contentStart, which is a valid start already.
        const unsigned long long metadataEnd = contentStart + pack.headerByteCount;
        if (!starts.count(metadataEnd))
            layout.problems.push_back(where + "HeaderByteCount " + std::to_string(pack.headerByteCount) +
                                      " ends inside a KLV");
        const unsigned long long indexEnd = metadataEnd + pack.indexByteCount;
        if (!starts.count(indexEnd))
            layout.problems.push_back(where + "IndexByteCount " + std::to_string(pack.indexByteCount) +
                                      " ends inside a KLV");
        const unsigned long long partitionEnd = p + 1 < packItems.size() ? items[packItems[p + 1]].offset
                                                                         : size - options.runIn;
        // The set of starts covers the whole file, so a count that is too large can still hit a
        // KLV boundary in a later partition; this comparison finds that case.
        if (indexEnd > partitionEnd)
            layout.problems.push_back(where + "byte counts run past the partition");
        if (pack.indexByteCount != 0) {
            bool sawSegment = false;
            // Between metadataEnd and indexEnd, index segments and fill are accepted, and at least
            // one segment must be present, so fill alone does not justify the count.
            for (size_t k = i; k < last; ++k) {
                if (items[k].offset < metadataEnd)
                    continue;
                if (items[k].offset >= indexEnd)
                    break;
                if (KLV::isIndexTableKlvSegment(items[k].key))
                    sawSegment = true;
                else if (!KLV::isFillItem(items[k].key))
                    layout.problems.push_back(at(items[k].offset) + "no index segment within IndexByteCount");
            }
            if (!sawSegment)
                layout.problems.push_back(where + "IndexByteCount without an index segment");
        }
        // Both are zero or both are not; either one alone is reported.
        if ((pack.indexSID != 0) != (pack.indexByteCount != 0))
            layout.problems.push_back(where + "IndexSID and IndexByteCount disagree");
        pack.essenceBytes = 0;
        // Whatever lies behind the index bytes counts as content with its whole KLV, key and
        // length included. Fill is left out, and so is the random index pack, which follows the
        // last partition pack and would otherwise look like content of the footer.
        for (size_t k = i; k < last; ++k)
            if (items[k].offset >= indexEnd && !KLV::isFillItem(items[k].key) &&
                !Packs::isRandomIndexPack(items[k].key))
                pack.essenceBytes += items[k].size;
        if (pack.essenceBytes != 0 && pack.bodySID == 0)
            layout.problems.push_back(where + "content in a partition with BodySID 0");
    }
    if (layout.packs.back().kind != 4)
        layout.problems.push_back("the last partition is no footer");

    if (options.expectRIP != layout.hasRIP)
        layout.problems.push_back(options.expectRIP ? "no random index pack" : "an unexpected random index pack");
    if (layout.hasRIP) {
        // The random index pack must list every partition in file order as offset and BodySID,
        // header and footer included, so the whole lists can be compared at once.
        std::vector<std::pair<unsigned long long, unsigned>> expected;
        for (const PackRecord& pack : layout.packs)
            expected.push_back(std::make_pair(pack.offset, pack.bodySID));
        if (expected != layout.rip)
            layout.problems.push_back("the random index pack disagrees with the packs");
    }
    // A null pointer means the caller recorded no listener calls, and the comparison is left out.
    if (options.reported != nullptr) {
        const std::vector<ReportedPack>& reported = *options.reported;
        if (reported.size() != layout.packs.size())
            layout.problems.push_back("listener heard of " + std::to_string(reported.size()) + " packs, the file has " +
                                      std::to_string(layout.packs.size()));
        // Stops at the shorter list, since a difference in length is already reported and must not
        // lead to reading past an end.
        for (size_t p = 0; p < reported.size() && p < layout.packs.size(); ++p)
            if (reported[p].position != layout.packs[p].offset ||
                reported[p].thisPartition != layout.packs[p].thisPartition ||
                reported[p].byteCount != layout.packs[p].packAndFillBytes)
                layout.problems.push_back(at(layout.packs[p].offset) + "listener reported position " +
                                          std::to_string(reported[p].position) + ", byte count " +
                                          std::to_string(reported[p].byteCount));
    }
    return layout;
}

// Gives an empty string when nothing was found, so a test can compare it with "" and show every
// problem on its own line when it fails.
std::string problemsText(const Layout& layout)
{
    std::string text;
    for (const std::string& p : layout.problems)
        text += p + "\n";
    return text;
}

} // namespace VelmoraTest
