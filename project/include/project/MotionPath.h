#pragma once
// An animated Bezier outline: an ordered list of path points, each a vertex with two tangent
// handles whose position and handles are keyframable properties. A mask owns one path as its
// shape; the path's ParentID names that owner and every point's ParentPathID names the path.

#include <kcore/KtID.h>
#include <kcore/KtList.h>
#include <project/ConstPtrView.h>
#include <project/Deserializer.h>
#include <project/ProjectApi.h>
#include <project/Revision.h>

#include <memory>
#include <string>
#include <vector>

namespace oxel::project {

class Mask;
class MotionPath;
class PathPoint;
class PropertyManager;
using PathPointPtr = std::shared_ptr<PathPoint>;
using ConstPathPointPtr = std::shared_ptr<const PathPoint>;
using PathPointList = kcore::KtList<PathPointPtr, std::vector>;

// One vertex of a path. Its properties: "position" (KtPoint2_32f, in pixels from the centre of the
// layer that owns the mask), "leftHandle" and "rightHandle" (KtVector2_32f offsets from the
// position, shaping the arriving and the leaving segment). A linear point's handles are not used.
class PROJECT_API PathPoint : public Revisioned {
public:
    // Linear (and so locked), with the three properties animatable and the handles at zero.
    static PathPointPtr Create(float x, float y, const kcore::KtID& parentPathID);
    // A fresh identity and an independent property manager; the source's ParentPathID is kept,
    // the caller re-parents the copy.
    static PathPointPtr Copy(const ConstPathPointPtr& point);

    ~PathPoint();
    PathPoint& operator=(const PathPoint&) = delete;

    const kcore::KtID& ID() const;
    const kcore::KtID& ParentPathID() const;
    void SetParentPathID(const kcore::KtID& path);
    PropertyManager& Animation();
    const PropertyManager& Animation() const;
    bool IsLinear() const;
    // Making a point linear also locks its handles; making it curved leaves the lock as it is.
    void SetLinear(bool linear);
    bool IsLocked() const;
    void SetLocked(bool locked);

private:
    friend class MotionPath;

    PathPoint(float x, float y, const kcore::KtID& parentPathID);
    // Every field; the property manager is shared until Copy replaces it.
    PathPoint(const PathPoint& other);
    // element is a const QDomElement* holding a "Point" element.
    PathPoint(const void* element, Deserializer);
    // doc is a QDomDocument*, parent a QDomNode*: appends the "Point" element.
    void Serialize(void* doc, void* parent) const;

    struct PathPoint_Impl;
    std::unique_ptr<PathPoint_Impl> impl_;
};

class PROJECT_API MotionPath {
public:
    // A fresh identity, no owner, open, no points.
    MotionPath();
    // A fresh identity, no owner, the source's stored closed flag and a copy of every point,
    // re-parented to the new path.
    MotionPath(const MotionPath& other);
    // Keeps this path's identity and takes the argument's closed flag, owner and points; the points
    // are re-parented to this path. Owners such as masks set the ParentID again.
    MotionPath& operator=(MotionPath other);
    ~MotionPath();

    const kcore::KtID& ID() const;
    const kcore::KtID& ParentID() const;
    void SetParentID(const kcore::KtID& owner);
    // Closed only while the flag is set and the path has at least 3 points.
    bool IsClosed() const;
    // Stores the flag only when the path has at least 3 points, false otherwise.
    void SetClosed(bool closed);
    // The points in outline order; callers that add points set their ParentPathID to ID(). A const
    // path (a snapshot's mask) hands them out const.
    PathPointList& Points();
    ConstPtrView<PathPointList> Points() const;

    // The "MotionPath" element as the root of a document of its own, indented one space per level.
    std::wstring Serialize() const;
    // Replaces identity, closed flag, owner and points by those of the text's document element.
    // On any error the path is left as it was.
    void Deserialize(const std::wstring& text);

private:
    friend class Mask;

    // doc is a QDomDocument*, parent a QDomNode*: appends the "MotionPath" element.
    void Serialize(void* doc, void* parent) const;
    // element is a const QDomElement* holding a "MotionPath" element; strong guarantee.
    void Deserialize(const void* element);
    // Exchanges the whole content with other; both objects stay where they are.
    void SwapContent(MotionPath& other) noexcept;

    struct MotionPath_Impl;
    std::unique_ptr<MotionPath_Impl> impl_;
};

} // namespace oxel::project
