/*
 * Matches the application's source texts against what the screen shows: formsOf lists the forms a
 * text can take, and each other function tries those forms in turn against screen text, views,
 * alert buttons or menu entries.
 */
#include "ShownText.h"

#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/ZQBundle.h"
#include "host/ui/AlertController.h"
#include "host/ui/testing/Testing.h"

#include <algorithm>

namespace inspection::shown {

namespace t = host::ui::testing;

std::vector<std::string> formsOf(std::string_view source)
{
    std::vector<std::string> forms{std::string(source)};
    // Each translated form is added only when it is new, so a text whose translation equals the
    // source, or whose capitals equal the translation, is tried once.
    for (auto form : {ZQLocalized(source), ButtonCategory::upperCased(ZQLocalized(source))})
        if (std::find(forms.begin(), forms.end(), form) == forms.end())
            forms.push_back(std::move(form));
    return forms;
}

bool is(std::string_view onScreen, std::string_view source)
{
    const auto forms = formsOf(source);
    return std::find(forms.begin(), forms.end(), onScreen) != forms.end();
}

bool says(std::string_view text, std::string_view source)
{
    // A form matches when its fixed pieces appear in the text in order; for the form "Found %@ of
    // %@", the text "Found 3 of 5" matches through "Found " at 0 and then " of " at 7.
    for (const auto& form : formsOf(source)) {
        // Each piece between the placeholders, in order.
        std::size_t from = 0;
        bool all = true;
        for (std::size_t begin = 0; all;) {
            const std::size_t at = form.find("%@", begin);
            const std::string piece = form.substr(begin, at == std::string::npos ? std::string::npos : at - begin);
            // Empty pieces, from a leading, trailing or doubled placeholder, ask for nothing; a
            // form without placeholders becomes a plain substring search.
            if (!piece.empty()) {
                const std::size_t found = text.find(piece, from);
                all = found != std::string_view::npos;
                from = all ? found + piece.size() : from;
            }
            if (at == std::string::npos)
                break;
            begin = at + 2;
        }
        if (all)
            return true;
    }
    return false;
}

std::vector<host::ui::View*> findAll(std::string_view source, host::ui::View* root)
{
    std::vector<host::ui::View*> views;
    for (const auto& form : formsOf(source))
        for (auto* view : t::findAllByText(form, root))
            if (std::find(views.begin(), views.end(), view) == views.end())
                views.push_back(view);
    return views;
}

bool tap(std::string_view source)
{
    for (const auto& form : formsOf(source))
        if (t::tapText(form))
            return true;
    return false;
}

bool tapAlertAction(std::string_view source)
{
    auto* alert = t::visibleAlert();
    if (!alert)
        return false;
    for (const auto& action : alert->actions())
        if (is(action->title(), source))
            return t::tapAlertAction(action->title());
    return false;
}

bool tapMenuItem(std::string_view source)
{
    for (const auto& form : formsOf(source))
        if (t::tapMenuItem(form))
            return true;
    return false;
}

} // namespace inspection::shown
