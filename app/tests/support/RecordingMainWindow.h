#pragma once
// A main window that writes down the model-change messages it receives, one line each, naming
// the objects by the names a test gave them: "media <type> <object> field <code>",
// "sequence <type> <object> field <code>", "composition <name>: <type> <object> field <code>",
// and "show screen <number>" for a request to show a screen.

#include <model/WindowMessages.h>

#include <appmessages/AppMessages.h>
#include <kcore/KtID.h>

#include <QWidget>

#include <map>
#include <string>
#include <vector>

namespace recording {

class RecordingMainWindow : public QWidget, public appmessages::Receiver {
public:
    RecordingMainWindow() { appmessages::RegisterReceiver(Handle(), this, this); }
    ~RecordingMainWindow() override { appmessages::UnregisterReceiver(Handle(), this); }

    appmessages::WindowHandle Handle() { return winId(); }
    void Name(const kcore::KtID& id, const std::string& name) { names[id] = name; }

    void HandleAppMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
        using namespace oxel::ui::common;
        const auto operation = static_cast<std::int32_t>(wParam);
        if (message == AppMessageMediaModelChange || message == AppMessageSequenceModelChange) {
            const ModelChangeRecord& record = *ModelChangeRecordOf(lParam);
            lines.push_back(
                std::string(message == AppMessageMediaModelChange ? "media " : "sequence ") +
                Change(operation, record.dataType, *record.object, record.ChangedField(operation)));
        } else if (message == AppMessageShowScreen) {
            lines.push_back("show screen " + std::to_string(ShowScreenNumberOf(lParam)));
        } else if (message == AppMessageCompositionModelChange) {
            const CompositionChangeRecord& record = *CompositionChangeRecordOf(lParam);
            lines.push_back(
                "composition " + NameOf(*record.composition) + ": " +
                Change(operation, record.dataType, *record.object, record.ChangedField(operation)));
        }
    }

    std::vector<std::string> lines;

private:
    std::string NameOf(const kcore::KtID& id) const {
        const auto found = names.find(id);
        return found != names.end() ? found->second : id.ToStdString();
    }
    std::string Change(std::int32_t operation, std::int32_t type, const kcore::KtID& object,
                       std::int32_t field) const {
        std::string text = std::to_string(type) + " " + NameOf(object) + " field " + std::to_string(field);
        if (operation != oxel::ui::common::ModelChangeDataChanged)
            text += " (operation " + std::to_string(operation) + ")";
        return text;
    }

    std::map<kcore::KtID, std::string> names;
};

} // namespace recording
