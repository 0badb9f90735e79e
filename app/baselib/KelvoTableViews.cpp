/*
 * Binds list cells and header-footer views to their view models: it stores the model's action
 * subject and data, then calls update() so the view can fill itself.
 */
#include "app/baselib/KelvoTableViews.h"

void KelvoTableViewCell::bindViewModel(const KelvoListCellViewModel& viewModel)
{
    setActionDispather(viewModel.actionReceiver());
    setData(viewModel.data());
    update();
}

void KelvoTableDecorateView::bindViewModel(const KelvoBaseModel& viewModel)
{
    // A header is tried before a footer. Any other model returns early and leaves the view's
    // earlier data and subject as they were.
    const KelvoListItemViewModel* decorate = dynamic_cast<const KelvoListHeaderViewModel*>(&viewModel);
    if (!decorate)
        decorate = dynamic_cast<const KelvoListFooterViewModel*>(&viewModel);
    if (!decorate)
        return;
    setActionDispather(decorate->actionReceiver());
    setData(decorate->data());
    update();
}
