#pragma once
// What a person reads on the phone for one of the application's source texts: the operator's script
// and its own choices name the texts as the application writes them ("确定", "异常"), and the phone
// shows them in the language chosen in the application, button titles in capitals where that
// language wants them. The operator finds them in whichever form the screen shows.
#include <string>
#include <string_view>
#include <vector>

namespace host::ui {
class View;
}

namespace inspection::shown {

// The forms a source text can take on the screen now, the source text itself first: as written, in the
// chosen language, and that in capitals.
std::vector<std::string> formsOf(std::string_view source);
// Whether a text on the screen is one of those forms.
bool is(std::string_view onScreen, std::string_view source);
// Whether a longer text (an alert's message) says the source text in one of its forms; the text's
// placeholders ("%@") stand for whatever the application put there.
bool says(std::string_view text, std::string_view source);
// The visible views that show the source text, in any of its forms.
std::vector<host::ui::View*> findAll(std::string_view source, host::ui::View* root = nullptr);
// Taps the first view that shows it; false when none does (or the tap lands elsewhere).
bool tap(std::string_view source);
// Taps the button of the alert in front whose title is the source text in one of its forms.
bool tapAlertAction(std::string_view source);
// Taps the entry of the open menu whose title is the source text in one of its forms.
bool tapMenuItem(std::string_view source);

} // namespace inspection::shown
