#pragma once
// The list of a particle system's eighteen over-life curves in the lifetime panel. Selecting a row
// chooses the curve the graph or the colour editor edits; checking rows draws those curves behind
// the edited one. The keys are fixed, so the list knows nothing of the document; it remembers per
// particle system which row was selected and which were checked, for the last ten systems shown.

#include <kit/Label.h>
#include <model/KtIDMetaType.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QColor>
#include <QList>
#include <QListWidget>
#include <QMetaType>
#include <QWidget>

#include <memory>
#include <string>

namespace oxel::ui::common {
class ColoredCheckBox;
}

namespace oxel::ui::composition {

struct OverlifeListState {
    kcore::KtID id;
    std::string selectedKey;
    QList<std::string> checkedKeys;

    // One state per particle system.
    bool operator==(const OverlifeListState& other) const { return id == other.id; }
};

class OverlifeListLabel : public common::Label {
    Q_OBJECT

public:
    OverlifeListLabel(const QString& text, const QFont& font, QListWidgetItem* item,
                      QWidget* parent = nullptr);
    ~OverlifeListLabel() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QListWidgetItem* m_item;
};

class OverlifeWidget : public QWidget {
    Q_OBJECT

public:
    OverlifeWidget(const std::string& key, const QString& label, const QColor& color, QListWidgetItem* item,
                   QWidget* parent = nullptr);
    ~OverlifeWidget() override;

    LORVEX_APP_API const std::string& Key() const;
    LORVEX_APP_API QListWidgetItem* Item() const;
    LORVEX_APP_API common::ColoredCheckBox* CheckBox() const;
    LORVEX_APP_API OverlifeListLabel* LabelWidget() const;
    LORVEX_APP_API void SetChecked(bool checked);
    LORVEX_APP_API bool IsChecked() const;
    LORVEX_APP_API bool IsHovered() const;
    // Takes the item's selection into the row's look; answers whether the row is selected.
    bool UpdateSelected();

signals:
    void SignalToggled(bool checked);

public slots:
    void SlotToggled(bool checked);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

class LORVEX_APP_API OverlifeListWidget : public QListWidget {
    Q_OBJECT

public:
    explicit OverlifeListWidget(QWidget* parent = nullptr);
    ~OverlifeListWidget() override;

    // "Error!" for a key the list does not hold.
    QString LabelOf(const std::string& key) const;
    QColor ColorOf(const std::string& key) const;
    // The curves edited on the colour page rather than in the graph.
    QList<std::string> ColourPageKeys() const;
    // 0 shows every row; 1 hides the rows a system with free emitters has no use for; others are
    // ignored.
    void SetFreeEmitterMode(int mode);
    void RememberState(const OverlifeListState& state);
    // A state with a null identifier when the system was not remembered (or was forgotten).
    OverlifeListState RecallState(const kcore::KtID& id) const;
    void RestoreState(const OverlifeListState& state);

    QList<std::string> CheckedKeys() const;
    QList<QColor> CheckedColors() const;
    OverlifeWidget* Row(const std::string& key) const;
    QList<OverlifeWidget*> Rows() const;

signals:
    void SignalSelectionChanged(std::string propertyKey);
    void SignalCheckChanged(QList<std::string> propertyKeys, QList<QColor> propertyColors);

public slots:
    void SlotItemSelectionChanged();
    void SlotCheckBoxToogled(bool checked);

private:
    void Populate();

    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace oxel::ui::composition
