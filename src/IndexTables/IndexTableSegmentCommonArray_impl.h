// State and reading shared by the delta and index entry arrays.
#pragma once

#include "DataIO/BoundedReading.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Value.h"
#include "Packs/PackCoding_impl.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/auto_ptr.h"
#include "Types/Detail/ReadBytes.h"

#include <algorithm>
#include <string>

namespace Velmora {
namespace IndexTables {

template <typename Entry>
struct IndexTableSegmentCommonArray {
    VELMORA_CLASS_ALLOCATION

    explicit IndexTableSegmentCommonArray(unsigned int size) : elementSize(size) {}

    // Reads the array header and count entries; makeEntry (value, place)
    // reads one entry of entrySize bytes from the value, built at place or,
    // when place is null, on the heap, and returns it. Each entry starts at
    // the declared element size, so a larger size skips the surplus bytes;
    // the array keeps entrySize, the size its entries serialize to, unless
    // it is empty.
    template <typename MakeEntry>
    IndexTableSegmentCommonArray(KLV::Value& value, unsigned int entrySize, MakeEntry makeEntry)
        : elementSize(entrySize)
    {
        unsigned char header[8];
        value.readValue(header, 4);
        try {
            value.readValue(header + 4, 4);
        } catch (const Exceptions::InvalidLength& e) {
            Templates::vector<unsigned char> data(header, header + 4);
            data.insert(data.end(), e.readData(), e.readData() + e.readDataLength());
            throw Exceptions::InvalidLength(data.data(), data.size(),
                                            "Invalid data size in the Index Table collection. Not enough data "
                                            "to read element entry size",
                                            __FILE__, __LINE__);
        }
        const unsigned int count = static_cast<unsigned int>(Packs::Detail::getBigEndian(header, 4));
        const unsigned int declared = static_cast<unsigned int>(Packs::Detail::getBigEndian(header + 4, 4));
        // An empty array keeps its size as read (some writers store 0), so
        // that it is written back as it was.
        if (count == 0) {
            elementSize = declared;
            return;
        }
        if (declared < entrySize) {
            const std::string message = "Element size of the Index Table collection is smaller than its entries: " +
                                        std::to_string(declared) + " bytes declared, " +
                                        std::to_string(entrySize) + " needed";
            throw Exceptions::InvalidLength(header, 8, message.c_str(), __FILE__, __LINE__);
        }
        if (value.remaining() < static_cast<unsigned long long>(count) * declared)
            throw Exceptions::InvalidLength(header, 8,
                                            "Number of expected values differ from the size of the local KLV "
                                            "value field. Index Table Segment",
                                            __FILE__, __LINE__);
        // Entries read lie in one block in their order, as many as the
        // bytes actually present can hold; any further ones (a source that
        // grows) are held one by one.
        capacity = static_cast<unsigned int>(
            std::min<unsigned long long>(count, DataIO::availableBytes(value) / declared));
        if (capacity != 0)
            block = static_cast<Entry*>(Platform::malloc_alloc::allocate(capacity * sizeof(Entry)));
        inBlock = true;
        // The surplus is gathered as it arrives: a window may promise more
        // than its source holds.
        const unsigned long long surplusSize = declared - entrySize;
        Templates::vector<unsigned char> surplus;
        for (unsigned int i = 0; i < count; ++i) {
            try {
                // An entry counts once its surplus is read too.
                if (i < capacity) {
                    makeEntry(value, block + i);
                    try {
                        skipSurplus(value, surplusSize, surplus);
                    } catch (...) {
                        block[i].~Entry();
                        throw;
                    }
                    ++blockCount;
                } else {
                    Templates::auto_ptr<Entry> entry(makeEntry(value, nullptr));
                    skipSurplus(value, surplusSize, surplus);
                    leaveBlock();
                    entries.push_back(entry.get());
                    entry.release();
                }
            } catch (const Exceptions::InvalidLength& e) {
                Packs::Detail::ByteVectorSink data;
                data.write(header, 8);
                for (unsigned int j = 0; j < size(); ++j)
                    get(j).serialize(data);
                data.write(e.readData(), e.readDataLength());
                destroyEntries();
                throw Exceptions::InvalidLength(data.bytes.data(), data.bytes.size(),
                                                "Invalid data size in Value to create an element in the Index "
                                                "Table collections.",
                                                __FILE__, __LINE__);
            } catch (...) {
                destroyEntries();
                throw;
            }
        }
    }

    ~IndexTableSegmentCommonArray() { destroyEntries(); }

    static void skipSurplus(KLV::Value& value, unsigned long long size, Templates::vector<unsigned char>& surplus)
    {
        if (size == 0)
            return;
        surplus.clear();
        Types::Detail::readBytes(value, size, surplus);
    }

    IndexTableSegmentCommonArray(const IndexTableSegmentCommonArray&) = delete;
    IndexTableSegmentCommonArray& operator=(const IndexTableSegmentCommonArray&) = delete;

    bool ownedByBlock(const Entry* entry) const { return entry >= block && entry < block + blockCount; }

    void destroy(Entry* entry)
    {
        if (ownedByBlock(entry))
            entry->~Entry();
        else
            delete entry;
    }

    void destroyEntries()
    {
        if (inBlock) {
            for (unsigned int i = 0; i < blockCount; ++i)
                block[i].~Entry();
        } else {
            for (std::size_t i = 0; i < entries.size(); ++i)
                destroy(entries[i]);
        }
        entries.clear();
        if (block)
            Platform::malloc_alloc::deallocate(block, capacity * sizeof(Entry));
        block = nullptr;
        blockCount = 0;
        capacity = 0;
        inBlock = false;
    }

    // From the first change on, the entries are held through the pointers,
    // so that none moves while others come and go.
    void leaveBlock()
    {
        if (!inBlock)
            return;
        entries.reserve(blockCount + 1);
        for (unsigned int i = 0; i < blockCount; ++i)
            entries.push_back(block + i);
        inBlock = false;
    }

    unsigned long long serializedSize() const { return 8 + static_cast<unsigned long long>(size()) * elementSize; }

    void serialize(DataIO::DataSink& sink) const
    {
        unsigned char header[8];
        Packs::Detail::putBigEndian(header, size(), 4);
        Packs::Detail::putBigEndian(header + 4, elementSize, 4);
        sink.write(header, 8);
        for (unsigned int i = 0; i < size(); ++i)
            get(i).serialize(sink);
    }

    // The caller has checked the entry and the position.
    void insert(unsigned int i, const Entry& entry)
    {
        Templates::auto_ptr<Entry> copy(new Entry(entry));
        leaveBlock();
        entries.insert(entries.begin() + i, copy.get());
        copy.release();
    }

    void erase(unsigned int i)
    {
        leaveBlock();
        destroy(entries[i]);
        entries.erase(entries.begin() + i);
    }

    unsigned int size() const { return inBlock ? blockCount : static_cast<unsigned int>(entries.size()); }
    // The caller has checked the position.
    Entry& get(unsigned int i) { return inBlock ? block[i] : *entries[i]; }
    const Entry& get(unsigned int i) const { return inBlock ? block[i] : *entries[i]; }

    // Entries read from a value, in their order while inBlock; the first
    // blockCount of capacity places are built.
    Entry* block = nullptr;
    unsigned int blockCount = 0;
    unsigned int capacity = 0;
    bool inBlock = false;
    // Owned entries once the block is left, or for an array built empty;
    // each stays at its address while others come and go.
    Templates::vector<Entry*> entries;
    unsigned int elementSize;
};

} // namespace IndexTables
} // namespace Velmora
