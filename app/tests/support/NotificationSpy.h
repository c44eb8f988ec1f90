#pragma once
// An observer of a user-interface model that writes down every notification it hears, one line
// each, naming objects by the names a test gave them: "inserted <type> <object>",
// "removed <type> <object>", "changed <type> <object> field <field>",
// "property <type> <object> <key> field <field>". Intermediate deliveries (mode other than 1)
// end in " (intermediate)".

#include <model/CommonModel.h>

#include <kcore/KtID.h>

#include <map>
#include <string>
#include <vector>

namespace apptest {

class NotificationSpy : public oxel::ui::common::CommonModel::Observer {
public:
    using Notification = oxel::ui::common::CommonModel::Notification;

    void Name(const kcore::KtID& id, const std::string& name) { m_names[id] = name; }

    void OnInserted(const Notification& n) override { Add("inserted", n, false); }
    void OnRemoved(const Notification& n) override { Add("removed", n, false); }
    void OnDataChanged(const Notification& n) override { Add("changed", n, true); }
    void OnPropertyChanged(const Notification& n) override {
        Add("property", n, true, " " + std::string(n.key.begin(), n.key.end()));
    }

    std::vector<std::string> lines;
    std::vector<Notification> notifications;

private:
    void Add(const char* what, const Notification& n, bool withField, const std::string& key = {}) {
        notifications.push_back(n);
        std::string line =
            std::string(what) + " " + std::to_string(static_cast<int>(n.type)) + " " + NameOf(n.id) + key;
        if (withField)
            line += " field " + std::to_string(static_cast<int>(n.field));
        if (n.mode != 1)
            line += " (intermediate)";
        lines.push_back(line);
    }
    std::string NameOf(const kcore::KtID& id) const {
        const auto found = m_names.find(id);
        return found != m_names.end() ? found->second : id.ToStdString();
    }

    std::map<kcore::KtID, std::string> m_names;
};

} // namespace apptest
