// Arbitrary bytes as a GNU .mo catalogue, and every translation it yields
// through the formatting of message texts, which takes placeholders and
// widths from the catalogue. Fails on a crash, a sanitizer report or a hang.

#include "localization/MoCatalog.h"
#include "support/SafeFormat.h"

#include <cstdint>

using namespace vexelto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<MoCatalog> catalogue = MoCatalog::parse(bytes);
    if (!catalogue)
        return 0;
    for (const QString& text : catalogue->translations())
        SafeFormat(text, {QStringLiteral("a value"), 42, -1});
    return 0;
}
