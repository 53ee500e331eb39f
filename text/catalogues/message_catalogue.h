// Message catalogues: translations of an application's messages, looked up
// by key in the catalogue of a language (first language and country, then
// the language alone), each catalogue read once on first use and kept for
// the process.
#pragma once

#include "text/catalogues/catalogue_table.h"

// The translation of `key` in the catalogue for the language tag ("de",
// "de_AT"; empty: the user's language and country), or the default, as a
// new reference. Holders are borrowed. A tag whose language or country
// holds anything but ASCII letters, digits and "-" gives the default (a
// tag never reaches a file name unfiltered). A lack of memory gives the
// default too, and leaves nothing cached that a later lookup would miss.
RT_ENTRY StringRecord* LocalizedStringLookup(StringRecord** key, StringRecord** defaultText,
                                             StringRecord** tag) noexcept;

// A new table read from the catalogue for language and country (both taken
// over): empty when there is no such file or it holds nothing readable;
// null when memory runs short (never a partial table).
RT_ENTRY MessageCatalogTable* MessageCatalogLoad(StringByValue language,
                                                 StringByValue country) noexcept;

// The user's ISO 639 language and ISO 3166 country (UTF-8), read once from
// the user locale, stored into the holders (their old records released).
// Either is empty when the locale does not say.
RT_ENTRY void UserLanguageCountryGet(StringRecord** language, StringRecord** country) noexcept;
