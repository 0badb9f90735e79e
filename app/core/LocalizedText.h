#pragma once
// Texts in the language the operator chose inside the application, looked up by their Chinese source
// text. The string tables and the chosen language belong to the shared UI library, which installs its
// lookup at start-up; the core library, below it, asks through here. Until a lookup is installed the
// source text is the answer.
#include <functional>
#include <string>
#include <string_view>

using LocalizedTextLookup = std::function<std::string(std::string_view source)>;

// Installs (or, with an empty function, removes) the lookup of the current AppEnvironment.
void setLocalizedTextLookup(LocalizedTextLookup lookup);
// The source text in the chosen language.
std::string localizedText(std::string_view source);

// Marks a source text that is looked up away from where it is written (a row of a table of titles, a
// text handed to a function that looks it up) and gives it back unchanged. The string tables' check
// (StringTablesTest) finds the texts the application looks up by these marks and by the literal
// arguments of the lookups, so every looked-up text is written either in a lookup or in this mark.
constexpr const char* localizableText(const char* source) { return source; }
