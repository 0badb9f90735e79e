#pragma once
// What the on-screen keyboard offers for a text input, and which characters a keyboard kind can type.
#include <string_view>

namespace host::ui {

enum class KeyboardType {
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
    DecimalPad = 8,
    Twitter = 9,
    WebSearch = 10,
    ASCIICapableNumberPad = 11,
};

enum class ReturnKeyType { Default = 0, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall, Continue };

enum class AutocapitalizationType { None = 0, Words, Sentences, AllCharacters };

// Whether the keyboard can type the (UTF-8) character: number pads type digits only, the decimal pad
// adds the separator, the phone pad adds "+*#,;" and the pause; other keyboards type anything.
bool keyboardCanType(KeyboardType type, std::string_view character);

} // namespace host::ui
