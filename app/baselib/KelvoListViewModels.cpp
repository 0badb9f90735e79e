/*
 * Builds each view model's JSON schema once, in a function-local static. The cell, header and
 * footer schemas inherit the item schema, so they also carry data and actionReceiver. The section
 * schema inherits the base model directly and has no data. The forwarding disposables appear in no
 * schema.
 */
#include "app/baselib/KelvoListViewModels.h"

const JsonSchema& KelvoListItemViewModel::schema()
{
    static const JsonSchema s = JsonSchema()
                                    .inherit(KelvoBaseModel::schema())
                                    .optionalField("data", &KelvoListItemViewModel::m_data)
                                    .transientField("actionReceiver", &KelvoListItemViewModel::m_actionReceiver);
    return s;
}

const JsonSchema& KelvoListCellViewModel::schema()
{
    // Adds cellClass to everything the item schema already holds; the header and footer schemas
    // add their view class in the same way.
    static const JsonSchema s = JsonSchema()
                                    .inherit(KelvoListItemViewModel::schema())
                                    .optionalField("cellClass", &KelvoListCellViewModel::m_cellClass);
    return s;
}

const JsonSchema& KelvoListHeaderViewModel::schema()
{
    static const JsonSchema s = JsonSchema()
                                    .inherit(KelvoListItemViewModel::schema())
                                    .optionalField("headerViewClass", &KelvoListHeaderViewModel::m_headerViewClass);
    return s;
}

const JsonSchema& KelvoListFooterViewModel::schema()
{
    static const JsonSchema s = JsonSchema()
                                    .inherit(KelvoListItemViewModel::schema())
                                    .optionalField("footerViewClass", &KelvoListFooterViewModel::m_footerViewClass);
    return s;
}

const JsonSchema& KelvoListSectionViewModel::schema()
{
    static const JsonSchema s = JsonSchema()
                                    .inherit(KelvoBaseModel::schema())
                                    .transientField("headerViewModel", &KelvoListSectionViewModel::m_headerViewModel)
                                    .transientField("cellViewModels", &KelvoListSectionViewModel::m_cellViewModels)
                                    .transientField("footerViewModel", &KelvoListSectionViewModel::m_footerViewModel)
                                    .optionalField("reusedViewClasses", &KelvoListSectionViewModel::m_reusedViewClasses);
    return s;
}
