#include "host/ui/TextInputTraits.h"

namespace host::ui {

// Only a single ASCII byte from 0 to 9 counts as a digit, so pad keyboards refuse every multi-byte
// character, while unlisted keyboard types accept anything.
bool keyboardCanType(KeyboardType type, std::string_view ch)
{
    bool digit = ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9';
    switch (type) {
    case KeyboardType::NumberPad:
    case KeyboardType::ASCIICapableNumberPad:
        return digit;
    case KeyboardType::DecimalPad:
        return digit || ch == ".";
    case KeyboardType::PhonePad:
        return digit || ch == "+" || ch == "*" || ch == "#" || ch == "," || ch == ";";
    default:
        return true;
    }
}

} // namespace host::ui
