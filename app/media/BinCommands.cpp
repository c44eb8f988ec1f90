/*
 * Undoable edits of the bin and of composite shots, each changing the project objects directly and
 * then notifying listeners. Constructors check their arguments before the base class is built, so
 * a refused one throws before there is a command. Apply and Revert mirror each other: the move
 * commands call one helper with the ends swapped, the setting and layer commands write a stored
 * new or old value. Bin commands keep two records in step, the folder's list and the parent ID
 * held by the item. They notify through Model(), composition commands through the composition's
 * own model.
 */
#include <media/BinCommands.h>

#include <model/AssetFunctors.h>

#include <model/AssetMetaTypes.h>
#include <model/DataFields.h>
#include <model/LayerMetaTypes.h>
#include <model/ObjectTypeCodes.h>

#include <stdexcept>

namespace oxel::ui::media {

using namespace oxel::ui::common;

namespace {

QString Text(const std::wstring& text) {
    return QString::fromStdWString(text);
}

project::BinFolder& FolderIn(project::BinFolder& root, const project::BinFolderPtr& folder) {
    return folder ? *folder : root;
}

// Looks the asset up by ID, not by pointer; the null test comes first because the lookup reads
// that ID. With an empty source folder the root's own list is searched.
void CheckFiles(project::BinFolder& root, const project::BinFolderPtr& from, const project::AssetPtr& asset) {
    std::size_t index = 0;
    if (!asset || !FolderIn(root, from).Assets().Find(FindAssetByIDWeak(asset->ID()), index))
        throw std::logic_error("Index invalid");
}

// Refuses a move that would cut a branch off from the root. If A holds B and A is to go into B, A
// finds B below itself and the check throws; otherwise Move would take A out of the tree and hang
// it under its own child. An empty target is the root, which cannot lie inside the folder, so that
// test is skipped.
void CheckFolderMove(project::BinFolder& root, const project::BinFolderPtr& from,
                     const project::BinFolderPtr& to, const project::BinFolderPtr& folder) {
    if (!folder || !FolderIn(root, from).Folders().Contains(folder))
        throw std::logic_error("Index invalid");
    if (to && (to == folder || folder->FindFolderByID(to->ID())))
        throw std::logic_error("Folder moved into itself");
}

DataType LayerCode(const project::LayerPtr& layer) {
    return DataUtilities::LayerObjectType(static_cast<std::uint32_t>(layer->Type()));
}

} // namespace

// --- MoveAssetCmd ------------------------------------------------------------------------------------

MoveAssetCmd::MoveAssetCmd(const MediaModelPtr& model, const project::BinFolderPtr& from,
                           const project::BinFolderPtr& to, const project::AssetPtr& asset)
    : MediaModelCmd(model, ValidatedParent(
                               [&] {
                                   // Runs while the base constructor's argument is worked out,
                                   // ahead of the member initializers, so asset->Type() below can
                                   // rely on a non-null asset. The model is dereferenced here and
                                   // must be set.
                                   CheckFiles(model->Project()->Assets().Bin(), from, asset);
                                   // The result is dropped. m_objectType repeats the lookup, and
                                   // asking here first lets a type it refuses stop the command at
                                   // the checking stage.
                                   DataUtilities::AssetObjectType(static_cast<std::uint32_t>(asset->Type()));
                               },
                               nullptr)),
      m_from(from), m_to(to), m_asset(asset),
      m_objectType(DataUtilities::AssetObjectType(static_cast<std::uint32_t>(asset->Type()))) {
    setText(tr("Move Asset ('%1')").arg(Text(asset->Name())));
}

MoveAssetCmd::~MoveAssetCmd() = default;

void MoveAssetCmd::Apply() {
    Move(m_from, m_to);
}

void MoveAssetCmd::Revert() {
    Move(m_to, m_from);
}

// Serves both directions. No list position is stored, so undo files the asset through AddAsset
// without telling it the former index.
void MoveAssetCmd::Move(const project::BinFolderPtr& from, const project::BinFolderPtr& to) {
    project::BinFolder& source = FolderOrRoot(from);
    // Searched again on each run, because other edits may have shifted the index since
    // construction. An asset no longer listed there is not removed, but is still filed in the
    // target.
    std::size_t index = 0;
    if (source.Assets().Find(FindAssetByIDWeak(m_asset->ID()), index))
        source.RemoveAssetAt(index);
    // The folder is handed a weak pointer; m_asset is the command's own owning reference and holds
    // the asset across the removal above.
    FolderOrRoot(to).AddAsset(std::weak_ptr<project::AbstractAsset>(m_asset));
    // The parent ID must agree with the list that now files the asset. The root is expressed as
    // having no parent ID.
    if (to)
        m_asset->SetParentFolderID(to->ID());
    else
        m_asset->ClearParentBinFolder();
    // Sent last, so a listener that reads the lists or the parent ID finds both already changed.
    Model()->NotifyDataChanged(m_objectType, m_asset->ID(), DataFieldAssetFolder, 1, QVariant());
}

// --- InsertFolderCmd ---------------------------------------------------------------------------------

InsertFolderCmd::InsertFolderCmd(const MediaModelPtr& model, const project::BinFolderPtr& parent,
                                 const project::BinFolderPtr& folder, int placement)
    : MediaModelCmd(model, ValidatedParent(
                               [&] {
                                   if (!folder)
                                       throw std::invalid_argument("Invalid object");
                                   // Compares by ID, so a second folder object carrying a known ID
                                   // is refused as well.
                                   if (model->FindBinFolder(folder->ID()))
                                       throw std::domain_error("Bin folder already exists");
                               },
                               nullptr)),
      m_parent(parent), m_folder(folder), m_placement(placement) {
    setText(tr("Insert Folder ('%1')").arg(Text(folder->Name())));
}

InsertFolderCmd::~InsertFolderCmd() = default;

void InsertFolderCmd::Apply() {
    // Takes a folder placed as kInsertFolderListed (1): the first Apply leaves the parent's list
    // alone, where the folder already stands, and sets m_placement to kInsertFolderAppend (2).
    // Revert takes it out of the list, so the next Apply sees 2 and adds it.
    if (m_placement == kInsertFolderAppend)
        FolderOrRoot(m_parent).AddFolder(m_folder);
    if (m_parent)
        m_folder->SetParentFolderID(m_parent->ID());
    else
        m_folder->ClearParentBinFolder();
    // Must follow the test above. Without this change, redoing a listed folder would announce it
    // without putting it back into its parent's list.
    m_placement = kInsertFolderAppend;
    Model()->NotifyInserted(DataTypeBinFolder, m_folder->ID(), QVariant::fromValue(m_folder));
}

void InsertFolderCmd::Revert() {
    // Removes the folder whichever placement it began with. m_folder keeps the object for redo,
    // and its parent ID stays as it was until Apply writes it again.
    FolderOrRoot(m_parent).RemoveFolder(m_folder);
    Model()->NotifyRemoved(DataTypeBinFolder, m_folder->ID(), QVariant());
}

// --- MoveFolderCmd -----------------------------------------------------------------------------------

MoveFolderCmd::MoveFolderCmd(const MediaModelPtr& model, const project::BinFolderPtr& from,
                             const project::BinFolderPtr& to, const project::BinFolderPtr& folder)
    : MediaModelCmd(
          model, ValidatedParent([&] { CheckFolderMove(model->Project()->Assets().Bin(), from, to, folder); },
                                 nullptr)),
      m_from(from), m_to(to), m_folder(folder) {
    setText(tr("Move Folder ('%1')").arg(Text(folder->Name())));
}

MoveFolderCmd::~MoveFolderCmd() = default;

void MoveFolderCmd::Apply() {
    Move(m_from, m_to);
}

void MoveFolderCmd::Revert() {
    Move(m_to, m_from);
}

// The folder leaves the old list before it enters the new one, so it is not listed under two
// parents at once.
void MoveFolderCmd::Move(const project::BinFolderPtr& from, const project::BinFolderPtr& to) {
    FolderOrRoot(from).RemoveFolder(m_folder);
    FolderOrRoot(to).AddFolder(m_folder);
    if (to)
        m_folder->SetParentFolderID(to->ID());
    else
        m_folder->ClearParentBinFolder();
    Model()->NotifyDataChanged(DataTypeBinFolder, m_folder->ID(), DataFieldFolderParent, 1, QVariant());
}

// --- SetCompositionDataCmd -------------------------------------------------------------------------------

namespace {

// Null arguments are refused before the shot's ID is read. The commands keep the model found here,
// so undo and redo need no further lookup.
CompositionModelPtr CheckedCompositionModel(const MediaModelPtr& model,
                                            const project::CompositionAssetPtr& shot) {
    if (!model || !shot)
        throw std::invalid_argument("Invalid object");
    return model->GetCompositionModel(shot->ID());
}

} // namespace

// Delegates so that the model lookup and the field test are finished before the private
// constructor hands parent to the base. A QUndoCommand enters itself in its parent's child list
// while it is being built, so a refusal has to come earlier.
SetCompositionDataCmd::SetCompositionDataCmd(const MediaModelPtr& model,
                                             const project::CompositionAssetPtr& composition, DataField field,
                                             const QVariant& newValue, const QVariant& oldValue,
                                             QUndoCommand* parent)
    : SetCompositionDataCmd(
          model, composition, field, newValue, oldValue,
          [&] {
              CompositionModelPtr found = CheckedCompositionModel(model, composition);
              // An unknown field is refused now rather than halfway through a redo.
              DataUtilities::GetFieldValue(DataTypeCompositionAsset, QVariant::fromValue(composition), field);
              return found;
          }(),
          parent) {}

SetCompositionDataCmd::SetCompositionDataCmd(const MediaModelPtr& model,
                                             const project::CompositionAssetPtr& composition, DataField field,
                                             const QVariant& newValue, const QVariant& oldValue,
                                             const CompositionModelPtr& compositionModel,
                                             QUndoCommand* parent)
    : MediaModelCmd(model, parent), m_composition(composition), m_field(field), m_newValue(newValue),
      m_oldValue(oldValue), m_compositionModel(compositionModel) {
    // Provisional text: Apply replaces it with the one SetFieldValue returns.
    setText(tr("SetData(%1)").arg(newValue.toString()));
}

SetCompositionDataCmd::~SetCompositionDataCmd() = default;

void SetCompositionDataCmd::Apply() {
    setText(DataUtilities::SetFieldValue(DataTypeCompositionAsset, QVariant::fromValue(m_composition),
                                         m_field, m_newValue));
    NotificationsOf(m_compositionModel)
        ->NotifyDataChanged(DataTypeCompositionAsset, m_composition->ID(), m_field, 1, QVariant());
}

// The text returned here is ignored, so the entry keeps the wording set by Apply. m_oldValue is
// what the caller passed and is not read from the composition, so it has to be the value held
// before the first Apply.
void SetCompositionDataCmd::Revert() {
    DataUtilities::SetFieldValue(DataTypeCompositionAsset, QVariant::fromValue(m_composition), m_field,
                                 m_oldValue);
    NotificationsOf(m_compositionModel)
        ->NotifyDataChanged(DataTypeCompositionAsset, m_composition->ID(), m_field, 1, QVariant());
}

// --- MoveLayerCmd --------------------------------------------------------------------------------------

MoveLayerCmd::MoveLayerCmd(const MediaModelPtr& model, const project::CompositionAssetPtr& composition,
                           const project::LayerPtr& layer, int newStart, int newEnd, QUndoCommand* parent)
    : MoveLayerCmd(
          model, composition, layer, newStart, newEnd,
          [&] {
              CompositionModelPtr found = CheckedCompositionModel(model, composition);
              if (!layer)
                  throw std::invalid_argument("Invalid object");
              // The result is unused. SetFrames asks for the same code on each run, and a layer
              // type the lookup refuses then fails here, before a frame has changed.
              LayerCode(layer);
              return found;
          }(),
          parent) {}

// The old frames are read from the layer now, so the command has to be built before the layer is
// altered; otherwise undo would return to the altered frames.
MoveLayerCmd::MoveLayerCmd(const MediaModelPtr& model, const project::CompositionAssetPtr& composition,
                           const project::LayerPtr& layer, int newStart, int newEnd,
                           const CompositionModelPtr& compositionModel, QUndoCommand* parent)
    : MediaModelCmd(model, parent), m_composition(composition), m_layer(layer), m_newStart(newStart),
      m_newEnd(newEnd), m_oldStart(layer->StartFrame()), m_oldEnd(layer->EndFrame()),
      m_compositionModel(compositionModel) {
    setText(tr("Move Layer"));
}

MoveLayerCmd::~MoveLayerCmd() = default;

void MoveLayerCmd::Apply() {
    SetFrames(m_newStart, m_newEnd);
}

void MoveLayerCmd::Revert() {
    SetFrames(m_oldStart, m_oldEnd);
}

// Both frames are written before either notice goes out. When a layer at 10 to 50 moves to 60 to
// 100, a notice sent between the setters would show start 60 with end 50.
void MoveLayerCmd::SetFrames(int start, int end) {
    m_layer->SetStartFrame(start);
    m_layer->SetEndFrame(end);
    CommonModel* notifications = NotificationsOf(m_compositionModel);
    const DataType code = LayerCode(m_layer);
    notifications->NotifyDataChanged(code, m_layer->ID(), DataFieldLayerStart, 1, QVariant());
    notifications->NotifyDataChanged(code, m_layer->ID(), DataFieldLayerEnd, 1, QVariant());
}

} // namespace oxel::ui::media
