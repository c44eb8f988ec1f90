/*
 * Builds one blend program for each mode 0 to 19 up front, from a shared vertex source, and hands
 * them out by key.
 */
#include <glaro/gl/GlApi.h>
#include <glaro/lib/GradeCompositor.h>

#include <iostream>

namespace oxel::glaro::lib {

GradeCompositor::GradeCompositor() {
    const std::string vertexSource = GradeVertexSource();
    for (std::int32_t mode = 0; mode < 20; ++mode)
        blends_[mode] = std::make_shared<GradeBlend>(vertexSource, GradeFragmentSource(mode));
    kcore::gl::Gl().Flush();
}

const GradeBlendPtr& GradeCompositor::Find(std::int32_t key) const {
    const auto found = blends_.find(key);
    if (found != blends_.end())
        return found->second;
    // insert().second is true only the first time a key is seen, so each unknown key is printed
    // once however often it is drawn.
    if (reported_.insert(key).second)
        std::cout << "Grade blend key " << key << " has no program; composited as mode 0" << std::endl;
    return blends_.at(0);
}

} // namespace oxel::glaro::lib
