#include <exportscreen/ExportScreenModel.h>

namespace oxel::ui::exportscreen {

ExportScreenModel::ExportScreenModel(const std::shared_ptr<common::OxelDocument>& document)
    : m_document(document) {}

ExportScreenModel::~ExportScreenModel() = default;

const std::shared_ptr<common::OxelDocument>& ExportScreenModel::Document() const {
    return m_document;
}

} // namespace oxel::ui::exportscreen
