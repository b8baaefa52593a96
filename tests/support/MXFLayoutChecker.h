// Re-reads a written MXF file with the KLV reader and the packs and checks
// its partition layout: pack offsets and their chain, the footer offset,
// byte counts that end on a KLV, fill that ends on the KAG grid, and the
// random index pack and a creator's reported positions against the packs.
// Uses no test framework, so fuzz targets can include it too.
#pragma once

#include <string>
#include <vector>

namespace VelmoraTest {

struct PackRecord {
    unsigned long long offset; // pack offset: from the header pack's key
    unsigned kind;             // 2, 3, 4
    unsigned status;           // key byte 14
    unsigned long long thisPartition;
    unsigned long long previousPartition;
    unsigned long long footerPartition;
    unsigned long long headerByteCount;
    unsigned long long indexByteCount;
    unsigned kagSize;
    unsigned bodySID;
    unsigned indexSID;
    unsigned long long bodyOffset;
    unsigned long long packAndFillBytes; // the pack and the fill directly after it
    unsigned long long essenceBytes;     // bytes of non-fill KLVs after metadata and index
};

// What a creator listener heard of one pack.
struct ReportedPack {
    unsigned long long position;
    unsigned long long thisPartition;
    unsigned long long byteCount;
};

struct LayoutOptions {
    unsigned long long runIn = 0;
    bool expectRIP = true;
    // When set, the reported packs must equal the file's.
    const std::vector<ReportedPack>* reported = nullptr;
};

struct Layout {
    std::vector<PackRecord> packs;
    bool hasRIP = false;
    // RIP entries (offset, BodySID) in offset order.
    std::vector<std::pair<unsigned long long, unsigned>> rip;
    // One line per fault found; empty when the layout holds.
    std::vector<std::string> problems;
};

Layout checkLayout(const unsigned char* bytes, unsigned long long size, const LayoutOptions& options = LayoutOptions());
inline Layout checkLayout(const std::vector<unsigned char>& bytes, const LayoutOptions& options = LayoutOptions())
{
    return checkLayout(bytes.data(), bytes.size(), options);
}
// The problems as one text, for assertion messages.
std::string problemsText(const Layout& layout);

} // namespace VelmoraTest
