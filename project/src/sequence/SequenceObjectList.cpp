#include <project/SequenceObjectList.h>

#include <project/EditorSequence.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace oxel::project {

using kcore::KtID;

struct SequenceObjectList::SequenceObjectList_Impl {
    EditorSequence* sequence = nullptr;
    KtID trackId;
    std::vector<SequenceObjectPtr> objects;
    RevisionNodePtr owner;

    void Raised(const SequenceObjectPtr& object) const {
        if (!owner)
            return;
        if (object)
            object->RevisionNodeOf()->LinkTo(owner);
        owner->Raise();
    }
    // A clip taken out raises nothing of the track any more, even while an undo step keeps it.
    void Unlinked(const SequenceObjectPtr& object) const {
        if (object)
            object->RevisionNodeOf()->SetParent(nullptr);
        if (owner)
            owner->Raise();
    }

    using Iterator = std::vector<SequenceObjectPtr>::const_iterator;

    // The first clip whose start frame is not below frame.
    Iterator LowerBound(int frame) const {
        return std::lower_bound(objects.begin(), objects.end(), frame,
                                [](const SequenceObjectPtr& o, int f) { return o->StartFrame() < f; });
    }
    // Back into start order after one clip was added or moved. An insertion sort: stable, so clips
    // sharing a start keep their order (and a saved list reads back in the same order), linear for
    // the one clip out of place, and it needs no scratch buffer.
    void Sort() {
        for (std::size_t i = 1; i < objects.size(); ++i) {
            const int start = objects[i]->StartFrame();
            std::size_t j = i;
            while (j > 0 && objects[j - 1]->StartFrame() > start)
                --j;
            if (j != i)
                std::rotate(objects.begin() + std::ptrdiff_t(j), objects.begin() + std::ptrdiff_t(i),
                            objects.begin() + std::ptrdiff_t(i) + 1);
        }
    }
    const SequenceObjectPtr& At(std::size_t index) const {
        if (index >= objects.size())
            throw std::out_of_range("SequenceObjectList: no clip at that position");
        return objects[index];
    }
    const SequenceObjectPtr& Last() const { return At(objects.empty() ? 0 : objects.size() - 1); }

    SequenceObjectPtr StartingOn(int frame) const {
        const auto p = LowerBound(frame);
        if (p == objects.end() || (*p)->StartFrame() != frame)
            return nullptr;
        return *p;
    }
    SequenceObjectPtr OfID(const KtID& id) const {
        if (!sequence)
            return nullptr;
        SequenceObjectPtr object = sequence->FindObjectByID(id);
        if (object && object->ParentTrackID() == trackId)
            return object;
        return nullptr;
    }
    SequenceObjectPtr OnFrame(int frame) const {
        if (objects.empty())
            return nullptr;
        const auto p = LowerBound(frame);
        if (p != objects.end() && (*p)->StartFrame() == frame)
            return *p;
        if (p == objects.begin())
            return nullptr;
        const SequenceObjectPtr& q = *(p - 1);
        if (q->StartFrame() > frame || frame >= q->EndFrame())
            return nullptr;
        return q;
    }

    // fn is called with each clip as the list holds it; the const forms' callbacks take it as const.
    template <typename Fn> void InRange(int start, int end, const Fn& fn) const {
        if (objects.empty())
            return;
        const int e = std::max(start, end);
        auto p = LowerBound(start);
        if (p != objects.begin())
            --p;
        for (; p != objects.end(); ++p) {
            const int s = (*p)->StartFrame();
            // In start order, no clip from here on can touch the range (one starting at its end still
            // can, if it has no length): every drag step asks for a window of a few frames, and the
            // rest of a long track need not be looked at.
            if (s > e)
                break;
            const int f = (*p)->EndFrame();
            const bool startsInside = s >= start && s < e;
            const bool endsInside = f > start && f <= e;
            const bool spans = s < start && f > e;
            if (startsInside || endsInside || spans)
                fn(*p);
        }
    }
    template <typename List> List ListInRange(int start, int end) const {
        List found;
        InRange(start, end, [&found](const SequenceObjectPtr& object) { found.Append(object); });
        return found;
    }
    template <typename Ptr>
    void Adjacent(int frame, Ptr& previous, Ptr& next, const ConstSequenceObjectPtr& exclude) const {
        if (objects.empty())
            return;
        const KtID excluded = exclude ? exclude->ID() : KtID();
        const auto p = LowerBound(frame);
        // Backwards from the lower bound (from the last clip when there is none), clips covering the
        // frame passed over.
        for (auto q = p == objects.end() ? p - 1 : p;; --q) {
            if ((*q)->ID() != excluded && (*q)->EndFrame() <= frame) {
                previous = *q;
                break;
            }
            if (q == objects.begin())
                break;
        }
        for (auto q = p; q != objects.end(); ++q) {
            if ((*q)->ID() != excluded && (*q)->StartFrame() > frame) {
                next = *q;
                break;
            }
        }
    }
    // Over a copy of the list, so that fn may edit it.
    template <typename Fn> void Each(const Fn& fn) const {
        const std::vector<SequenceObjectPtr> standing = objects;
        for (const SequenceObjectPtr& object : standing)
            fn(object);
    }
};

SequenceObjectList::SequenceObjectList(EditorSequence* sequence, const KtID& trackId)
    : impl_(std::make_unique<SequenceObjectList_Impl>()) {
    impl_->sequence = sequence;
    impl_->trackId = trackId;
}

SequenceObjectList::~SequenceObjectList() = default;

void SequenceObjectList::SetTrackID(const KtID& trackId) {
    impl_->trackId = trackId;
}

bool SequenceObjectList::IsEmpty() const {
    return impl_->objects.empty();
}

std::uint32_t SequenceObjectList::Count() const {
    return static_cast<std::uint32_t>(impl_->objects.size());
}

// The look-ups behind both forms of each: the writers' form hands the clip out as the list holds
// it, the const form as const.

const SequenceObjectPtr& SequenceObjectList::operator[](std::uint32_t index) {
    return impl_->At(index);
}
ConstSequenceObjectPtr SequenceObjectList::operator[](std::uint32_t index) const {
    return impl_->At(index);
}

const SequenceObjectPtr& SequenceObjectList::FirstByTime() {
    return impl_->At(0);
}
ConstSequenceObjectPtr SequenceObjectList::FirstByTime() const {
    return impl_->At(0);
}

const SequenceObjectPtr& SequenceObjectList::LastByTime() {
    return impl_->Last();
}
ConstSequenceObjectPtr SequenceObjectList::LastByTime() const {
    return impl_->Last();
}

SequenceObjectPtr SequenceObjectList::GetByStartFrame(int frame) {
    return impl_->StartingOn(frame);
}
ConstSequenceObjectPtr SequenceObjectList::GetByStartFrame(int frame) const {
    return impl_->StartingOn(frame);
}

SequenceObjectPtr SequenceObjectList::GetByID(const KtID& id) {
    return impl_->OfID(id);
}
ConstSequenceObjectPtr SequenceObjectList::GetByID(const KtID& id) const {
    return impl_->OfID(id);
}

SequenceObjectPtr SequenceObjectList::FindOnFrame(int frame) {
    return impl_->OnFrame(frame);
}
ConstSequenceObjectPtr SequenceObjectList::FindOnFrame(int frame) const {
    return impl_->OnFrame(frame);
}

SequenceObjectPtrList SequenceObjectList::FindInRange(int start, int end) {
    return impl_->ListInRange<SequenceObjectPtrList>(start, end);
}
ConstSequenceObjectPtrList SequenceObjectList::FindInRange(int start, int end) const {
    return impl_->ListInRange<ConstSequenceObjectPtrList>(start, end);
}

void SequenceObjectList::ForEachInRange(int start, int end,
                                        const std::function<void(const SequenceObjectPtr&)>& fn) {
    impl_->InRange(start, end, fn);
}
void SequenceObjectList::ForEachInRange(int start, int end,
                                        const std::function<void(const ConstSequenceObjectPtr&)>& fn) const {
    impl_->InRange(start, end, fn);
}

void SequenceObjectList::FindAdjacentObjects(int frame, SequenceObjectPtr& previous, SequenceObjectPtr& next,
                                             const ConstSequenceObjectPtr& exclude) {
    impl_->Adjacent(frame, previous, next, exclude);
}
void SequenceObjectList::FindAdjacentObjects(int frame, ConstSequenceObjectPtr& previous,
                                             ConstSequenceObjectPtr& next,
                                             const ConstSequenceObjectPtr& exclude) const {
    impl_->Adjacent(frame, previous, next, exclude);
}

void SequenceObjectList::ForEach(const std::function<void(SequenceObjectPtr)>& fn) {
    impl_->Each(fn);
}
void SequenceObjectList::ForEach(const std::function<void(ConstSequenceObjectPtr)>& fn) const {
    impl_->Each(fn);
}

void SequenceObjectList::Insert(const SequenceObjectPtr& object, int startFrame) {
    object->SetStartFrame(startFrame);
    // The list is in order already: the clip goes after those starting before or on its frame,
    // where a sort of the whole list would put it, without the pass over every clip that made
    // reading a track of n clips cost n squared.
    std::vector<SequenceObjectPtr>& objects = impl_->objects;
    auto at = objects.end();
    while (at != objects.begin() && (*(at - 1))->StartFrame() > startFrame)
        --at;
    objects.insert(at, object);
    if (impl_->sequence)
        impl_->sequence->AddObjectToCache(object);
    impl_->Raised(object);
}

void SequenceObjectList::Move(const SequenceObjectPtr& object, int startFrame, bool keepLength) {
    const int length = object->Length();
    object->SetStartFrame(startFrame);
    if (keepLength)
        object->SetEndFrame(startFrame + length);
    impl_->Sort();
    impl_->Raised(object);
}

void SequenceObjectList::Remove(const SequenceObjectPtr& object) {
    if (!object)
        return;
    std::vector<SequenceObjectPtr>& objects = impl_->objects;
    // This very clip among those starting on its frame: another clip on the same frame, or a clip
    // of another list, is never taken instead.
    auto p = objects.begin() + (impl_->LowerBound(object->StartFrame()) - objects.cbegin());
    for (; p != objects.end() && (*p)->StartFrame() == object->StartFrame(); ++p) {
        if (*p == object) {
            if (impl_->sequence)
                impl_->sequence->RemoveObjectFromCache(object);
            objects.erase(p);
            impl_->Unlinked(object);
            return;
        }
    }
}

SequenceObjectPtr SequenceObjectList::Remove(const KtID& id) {
    SequenceObjectPtr object = GetByID(id);
    if (object)
        Remove(object);
    return object;
}

void SequenceObjectList::SetRevisionOwner(const RevisionNodePtr& owner) {
    impl_->owner = owner;
}

void SequenceObjectList::Clear() {
    if (impl_->sequence)
        for (const SequenceObjectPtr& object : impl_->objects)
            impl_->sequence->RemoveObjectFromCache(object);
    impl_->objects.clear();
    impl_->Raised(nullptr);
}

} // namespace oxel::project
