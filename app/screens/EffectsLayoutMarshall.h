#pragma once
// Reads, repairs, validates and builds the effects screen's layout text, and the record of the
// composite-shot timelines that were open. Made, loaded, built and dropped in one go; what it builds
// belongs to the screen, the container manager and the panel manager.

#include <docking/WindowSystemModel.h>
#include <settings/LorvexAppApi.h>

#include <kcore/KtID.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class QWidget;
class QXmlStreamReader;

namespace oxel::ui {

namespace common {
class OxelDocument;
struct WorkspaceInfo;
} // namespace common

class ContainerManager;
class EffectsPanelManager;
class EffectsScreen;

struct OpenCompositeShotsRecord {
    int TimelineType = 1200;
    kcore::KtID TimelineId;
    QList<kcore::KtID> compositions;
};

// The storage form of a layout: composite-shot timelines and unknown panel kinds go, and empty
// containers, groups and floating windows with them.
LORVEX_APP_API QString StripLayoutForStorage(const QString& layoutXml);
// The Sequence panel becomes the active panel and the current one of its container.
LORVEX_APP_API QString MarkSequencePanelActive(const QString& layoutXml);

class EffectsLayoutMarshall {
public:
    struct NPanel {
        kcore::KtID id = kcore::KtID::Generate();
        int Type = 0;
        bool IsCurrentPanel = false;
        bool IsActive = false;
        bool undocked = false;
        kcore::KtID CompositionId;
        kcore::KtID owner;
    };
    using NPanelPtr = std::shared_ptr<NPanel>;

    struct NLayout;
    class NAbstractContainer {
    public:
        enum Kind { KindContainer = 0, KindGroup = 1, KindFloating = 2 };
        explicit NAbstractContainer(Kind kind) : m_kind(kind) {}
        virtual ~NAbstractContainer() = default;
        Kind GetKind() const { return m_kind; }
        virtual kcore::KtID Id() const = 0;
        virtual bool IsEmpty() const = 0;
        virtual bool IsValid() const = 0;
        virtual void AddPanel(const NPanelPtr& panel) = 0;
        virtual void RemovePanel(const kcore::KtID& panelNodeId) = 0;
        virtual void SetCurrentPanel(const kcore::KtID& panelNodeId) = 0;
        virtual void Read(QXmlStreamReader& reader) = 0;
        virtual void Build(QWidget* parent) = 0;

    private:
        Kind m_kind;
    };
    using NAbstractContainerPtr = std::shared_ptr<NAbstractContainer>;

    struct NLayout {
        explicit NLayout(EffectsLayoutMarshall* marshall) : marshall(marshall) {}
        bool IsEmpty() const;
        // Every child valid; the empty ones then leave the layout and the container table.
        bool Validate();
        EffectsLayoutMarshall* marshall;
        int marginLeft = 5, marginTop = 5, marginRight = 5, marginBottom = 5;
        int orientation = 1;
        int spacing = 0;
        std::vector<NAbstractContainerPtr> children;
    };
    using NLayoutPtr = std::shared_ptr<NLayout>;

    class NContainer;
    class NFloatingContainer;
    class NContainerGroup;

    LORVEX_APP_API EffectsLayoutMarshall(const std::shared_ptr<common::OxelDocument>& document,
                                         const WindowSystemModelPtr& model,
                                         const std::shared_ptr<ContainerManager>& containerManager,
                                         const std::shared_ptr<EffectsPanelManager>& panelManager);
    LORVEX_APP_API ~EffectsLayoutMarshall();
    LORVEX_APP_API EffectsLayoutMarshall(const EffectsLayoutMarshall&) = delete;
    EffectsLayoutMarshall& operator=(const EffectsLayoutMarshall&) = delete;

    // Never throws: a text that does not load gives the default layout, and a default that does not
    // load gives the built-in one.
    void Load();
    void LoadWorkspace(const OpenCompositeShotsRecord& record, const common::WorkspaceInfo& workspace);
    // Throws ScreenXmlException "Failed to load panel" or std::domain_error when a panel cannot be made.
    void Build(EffectsScreen* screen);
    // The built-in layout, read, repaired and validated; what a failed Build falls back to.
    void LoadBuiltIn();

    LORVEX_APP_API void ReadScreen(const QString& text);
    LORVEX_APP_API static OpenCompositeShotsRecord ReadOpenCompositeShots(const QString& text);
    LORVEX_APP_API void ApplyOpenCompositeShots(const OpenCompositeShotsRecord& record, bool makeMediaActive,
                                                bool makeViewerCurrent);
    LORVEX_APP_API void Validate();
    LORVEX_APP_API kcore::KtID FindPanelNode(int type, const kcore::KtID& compositionId) const;
    void AddPanelBeside(const NPanelPtr& panel, int anchorType);
    void SetPanelState(int mode, int type, const kcore::KtID& compositionId);
    void Reset();
    void SetTimelineMetadata(int kind, const kcore::KtID& id);

    const NLayoutPtr& Root() const { return m_root; }
    int Version() const { return m_version; }
    const std::map<kcore::KtID, NAbstractContainerPtr>& FloatingTable() const { return m_floating; }
    const std::map<kcore::KtID, NPanelPtr>& PanelTable() const { return m_panels; }

private:
    friend class NContainer;
    friend class NFloatingContainer;
    friend class NContainerGroup;

    // level: the group level of the layout, 0 for the screen's own.
    void ReadLayoutChildren(QXmlStreamReader& reader, const NLayoutPtr& layout, const QString& endElement,
                            int level);
    void ReadPanels(QXmlStreamReader& reader, NAbstractContainer& node, const QString& endElement,
                    const QString& failure);
    void BuildPanels(class Container* container, const std::vector<NPanelPtr>& panels);
    // Timeline panels of composite shots the media model does not know leave the tree.
    void DropUnknownCompositions();
    // Reads, repairs and validates text; throws what they throw.
    void LoadText(const QString& text, const OpenCompositeShotsRecord& record, bool flags);

    std::shared_ptr<common::OxelDocument> m_document;
    WindowSystemModelPtr m_model;
    std::shared_ptr<ContainerManager> m_containerManager;
    std::shared_ptr<EffectsPanelManager> m_panelManager;
    NLayoutPtr m_root;
    int m_version = 0;
    // Keyed by node identifiers; groups are not in the container table.
    std::map<kcore::KtID, NAbstractContainerPtr> m_floating;
    std::map<kcore::KtID, NAbstractContainerPtr> m_containers;
    std::map<kcore::KtID, NPanelPtr> m_panels;
    EffectsScreen* m_screen = nullptr;
};

} // namespace oxel::ui
