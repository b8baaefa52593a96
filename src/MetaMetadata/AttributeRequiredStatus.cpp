/*
 * Translates required statuses to short texts and back through two maps that the constructor fills
 * from one table. The lookups only read the maps, and both throw NotFound for a value that has no
 * entry.
 */
#include "MetaMetadata/AttributeRequiredStatus_impl.h"

#include "Exceptions/Exceptions.h"
#include "MetaMetadata/WideText_impl.h"
#include "Platform/Portability.h"
#include "Templates/WideText.h"

#include <string>

namespace Velmora {
namespace MetaMetadata {

AttributeRequiredStatus::~AttributeRequiredStatus() {}

AttributeRequiredStatus& AttributeRequiredStatus::instance()
{
    return Templates::Singleton<AttributeRequiredStatus_impl>::instance();
}

AttributeRequiredStatus_impl::AttributeRequiredStatus_impl()
{
    // Each row feeds both maps, so the two directions agree; a status without a row cannot be
    // looked up either way.
    const struct {
        Status status;
        const unsigned short* text;
    } rows[] = {
        {REQUIRED, VELMORA_W("Req")},           {ENCODER_REQUIRED, VELMORA_W("E/req")},
        {DECODER_REQUIRED, VELMORA_W("D/req")}, {BEST_EFFORT, VELMORA_W("B.Effort")},
        {OPTIONAL, VELMORA_W("Opt")},
    };
    for (const auto& row : rows) {
        byText_[row.text] = row.status;
        byStatus_[row.status] = row.text;
    }
}

AttributeRequiredStatus_impl::~AttributeRequiredStatus_impl() {}

AttributeRequiredStatus::Status AttributeRequiredStatus_impl::status(const unsigned short* text) const
{
    Templates::wstring key = Detail::wideText(text, "status text");
    auto found = byText_.find(key);
    if (found == byText_.end()) {
        Templates::wstring message = Platform::stringToWstring("StatusNotFound: ");
        message += key;
        VELMORA_THROW(NotFound, message.c_str());
    }
    return found->second;
}

const unsigned short* AttributeRequiredStatus_impl::name(Status status) const
{
    auto found = byStatus_.find(status);
    if (found == byStatus_.end()) {
        // A status without an entry has no text to show, so the message carries its number.
        std::string message = "StatusNotFound: " + std::to_string(static_cast<int>(status));
        VELMORA_THROW(NotFound, message.c_str());
    }
    // Points into the map's own string, which stays put because nothing changes the map after
    // construction; callers must not free it.
    return found->second.c_str();
}

} // namespace MetaMetadata
} // namespace Velmora
