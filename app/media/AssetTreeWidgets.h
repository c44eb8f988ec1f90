#pragma once
// The media-bin rows of the assets made inside the program: a plane (a solid-colour asset) with
// its colour swatch and pixel size, and a composite shot with its picture, size, duration, rate and
// sound. Both rename in place and open their properties through the tree.

#include <media/AbstractMediaFlyweight.h>
#include <media/AbstractMediaWidget.h>
#include <media/AssetRowParts.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>

namespace oxel::ui::media {

class LORVEX_APP_API SolidAssetTreeWidget : public AbstractMediaWidget, public common::SolidAssetFlyweight {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::SolidAssetFlyweight)

public:
    SolidAssetTreeWidget(const MediaModelPtr& model, const project::SolidAssetPtr& asset, QObject* receiver);
    ~SolidAssetTreeWidget() override;

    kcore::KtID ID() const override;
    void SetViewMode(int mode) override;
    void CancelRename() override;
    void SetRenaming(bool newObject) override;
    QSize sizeHint() const override;

    common::DataType Type() const override;
    void Refresh() override;
    void RefreshField(common::DataField field) override;

    const AssetRowParts& Parts() const { return m_parts; }

signals:
    void SignalShowProperties(const kcore::KtID&);

public slots:
    void SlotNameChanged();
    void SlotMediaPropertiesClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void RefreshSwatch();
    void RefreshInfo();

    AssetRowParts m_parts;
};

class LORVEX_APP_API CompositionAssetTreeWidget : public AbstractMediaWidget,
                                                  public common::CompositionAssetFlyweight {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::common::CompositionAssetFlyweight)

public:
    CompositionAssetTreeWidget(const MediaModelPtr& model, const project::CompositionAssetPtr& asset,
                               QObject* receiver);
    ~CompositionAssetTreeWidget() override;

    kcore::KtID ID() const override;
    void SetViewMode(int mode) override;
    void CancelRename() override;
    void SetRenaming(bool newObject) override;
    QSize sizeHint() const override;

    common::DataType Type() const override;
    void Refresh() override;
    void RefreshField(common::DataField field) override;

    const AssetRowParts& Parts() const { return m_parts; }

signals:
    void SignalShowProperties(const kcore::KtID&);
    void SignalOpenComposition(const kcore::KtID&);

public slots:
    void SlotNameChanged();
    void SlotMediaPropertiesClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void RefreshThumbnail();
    void RefreshInfo();

    AssetRowParts m_parts;
};

// "%1 x %2 pixels\n<duration> @ <rate>fps": the rate as QString::arg formats a double ('g', six
// significant digits) and the duration as the time code of frames at that rate.
QString VideoInfoText(int width, int height, int frames, double rate);

} // namespace oxel::ui::media
