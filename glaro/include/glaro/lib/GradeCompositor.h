#pragma once
// Grade layers: the graded picture of the layers beneath a grade layer is blended back over them
// inside the layer's shape and masks, with one of twenty blend modes. The compositor holds the
// GradeBlend of every mode; their programs are built at first use.

#include <glaro/GlaroApi.h>
#include <glaro/lib/GradeBlend.h>

#include <cstdint>
#include <map>
#include <set>

namespace oxel::glaro::lib {

class GLARO_API GradeCompositor {
public:
    // One GradeBlend for each mode 0 to 19 from its generated sources, then glFlush. Compiles
    // nothing.
    GradeCompositor();
    GradeCompositor(const GradeCompositor&) = delete;
    GradeCompositor& operator=(const GradeCompositor&) = delete;

    // The blend of a blend key. A key outside 0..19 has no program of its own: it gets mode 0's,
    // with one line on standard output the first time that key is met.
    const GradeBlendPtr& Find(std::int32_t key) const;
    const std::map<std::int32_t, GradeBlendPtr>& Blends() const { return blends_; }

private:
    std::map<std::int32_t, GradeBlendPtr> blends_;
    mutable std::set<std::int32_t> reported_;
};

} // namespace oxel::glaro::lib
