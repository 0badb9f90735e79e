#pragma once
// What the three certify rows share: the verdict's look, the caption-and-value label pairs of their
// panels and the registration of a row class with its nib (a builder of ours under the class name).
#include "host/foundation/ClassRegistry.h"
#include "host/graphics/Color.h"
#include "host/ui/Label.h"
#include "host/ui/Nib.h"
#include "host/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace certifycell {

// "正常" in #06C66C or "异常" in #FF6B6B (localised).
void showStatus(host::ui::Label& label, bool success);
// A value label of the panel.
std::shared_ptr<host::ui::Label> valueLabel();
// A caption ("报告编号" ...) to the left of a value.
std::shared_ptr<host::ui::Label> captionLabel(std::string_view text);
// The rounded white panel of a row.
std::shared_ptr<host::ui::View> panel();
// Places caption/value rows from the panel's top, 30 points apart, starting at y.
void layoutRows(const std::vector<std::pair<host::ui::Label*, host::ui::Label*>>& rows, double y, double width);

// Registers the row class T by name and its nib: the builder makes the row, lets loadNibViews() make
// and fill its outlets and then calls its awakeFromNib(), as loading an archived nib would.
template <class T>
void registerRow(const std::string& className)
{
    host::ClassRegistry::shared().registerClass<T>(className, "view");
    host::ui::Nib::registerNib(className, [](host::Object*) {
        auto cell = std::make_shared<T>();
        cell->loadNibViews();
        cell->awakeFromNib();
        return std::vector<std::shared_ptr<host::ui::View>>{cell};
    });
}

} // namespace certifycell
