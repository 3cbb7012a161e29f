/*
 * Turns a locale into a small numeric language id by reducing it to a QLocale language and looking
 * that up in a fixed table. UserInterfaceLanguageId applies this to the system locale, and
 * UiLanguageIdOf tries the locale's first UI language before its own language, settling on 0 when
 * both miss.
 */
#include "platform/UiLanguage.h"

#include "platform/linux/LocaleLanguageIds.h"

#include <QHash>
#include <QStringList>

namespace vexelto {

quint16 UserInterfaceLanguageId()
{
    return UiLanguageIdOf(QLocale::system());
}

quint16 UiLanguageIdOf(const QLocale& locale)
{
    const QStringList uiLanguages = locale.uiLanguages();
    // The first UI language is tried first: for a list starting with "de-CH",
    // QLocale("de-CH").language() is German, so the id is 7. An empty list goes straight to the
    // fallback below.
    quint16 id = uiLanguages.isEmpty() ? 0 : LanguageIdOf(QLocale(uiLanguages.first()).language());
    // 0 means the table has no entry, so the locale's own language gets a second try; 0 is
    // returned when that misses too.
    if (id == 0)
        id = LanguageIdOf(locale.language());
    return id;
}

quint16 LanguageIdOf(QLocale::Language language)
{
    // Built once, on the first call. Several languages share one id: both Norwegian forms give 20,
    // and Croatian, Serbian and Bosnian give 26, so an id cannot be turned back into one language.
    static const QHash<QLocale::Language, quint16> ids = {
        {QLocale::Arabic, 1},      {QLocale::Bulgarian, 2},   {QLocale::Catalan, 3},
        {QLocale::Chinese, 4},     {QLocale::Czech, 5},       {QLocale::Danish, 6},
        {QLocale::German, 7},      {QLocale::Greek, 8},       {QLocale::English, 9},
        {QLocale::Spanish, 10},    {QLocale::Finnish, 11},    {QLocale::French, 12},
        {QLocale::Hebrew, 13},     {QLocale::Hungarian, 14},  {QLocale::Icelandic, 15},
        {QLocale::Italian, 16},    {QLocale::Japanese, 17},   {QLocale::Korean, 18},
        {QLocale::Dutch, 19},      {QLocale::NorwegianBokmal, 20},
        {QLocale::NorwegianNynorsk, 20},                      {QLocale::Polish, 21},
        {QLocale::Portuguese, 22}, {QLocale::Romansh, 23},    {QLocale::Romanian, 24},
        {QLocale::Russian, 25},    {QLocale::Croatian, 26},   {QLocale::Serbian, 26},
        {QLocale::Bosnian, 26},    {QLocale::Slovak, 27},     {QLocale::Albanian, 28},
        {QLocale::Swedish, 29},    {QLocale::Thai, 30},       {QLocale::Turkish, 31},
        {QLocale::Urdu, 32},       {QLocale::Indonesian, 33}, {QLocale::Ukrainian, 34},
        {QLocale::Belarusian, 35}, {QLocale::Slovenian, 36},  {QLocale::Estonian, 37},
        {QLocale::Latvian, 38},    {QLocale::Lithuanian, 39}, {QLocale::Persian, 41},
        {QLocale::Vietnamese, 42}, {QLocale::Armenian, 43},   {QLocale::Azerbaijani, 44},
        {QLocale::Basque, 45},     {QLocale::Macedonian, 47}, {QLocale::Afrikaans, 54},
        {QLocale::Georgian, 55},   {QLocale::Faroese, 56},    {QLocale::Hindi, 57},
        {QLocale::Irish, 60},      {QLocale::Malay, 62},      {QLocale::Kazakh, 63},
        {QLocale::Swahili, 65},    {QLocale::Welsh, 82},      {QLocale::Galician, 86},
    };
    return ids.value(language, 0);
}

} // namespace vexelto
