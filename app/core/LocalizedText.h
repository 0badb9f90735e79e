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
