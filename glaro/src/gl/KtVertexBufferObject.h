#pragma once
// A GL array buffer of fixed size through which vertices are streamed (mapped, filled, drawn).

#include <cstdint>
#include <memory>

namespace kcore::gl {

class KtVertexBufferObject {
public:
    // Generates the buffer and allocates `size` bytes with the usage hint, then binds 0. A GL error
    // after the allocation throws KtGLexception; the buffer is deleted first.
    KtVertexBufferObject(std::uint32_t target, std::uint64_t size, std::uint32_t usage);
    ~KtVertexBufferObject();
    KtVertexBufferObject(const KtVertexBufferObject&) = delete;
    KtVertexBufferObject& operator=(const KtVertexBufferObject&) = delete;

    std::uint32_t Id() const { return id_; }
    std::uint32_t Target() const { return target_; }
    std::uint64_t Size() const { return size_; }

private:
    std::uint32_t id_ = 0;
    std::uint32_t target_;
    std::uint64_t size_;
};

using KtVertexBufferObjectPtr = std::shared_ptr<KtVertexBufferObject>;

} // namespace kcore::gl
