#pragma once
// Private to the export worker's pipeline (ExportPipeline.cpp): a job's hold on the render context.

#include <exportscreen/ExportEngines.h>

#include <common/gl/OxelRenderContext.h>

#include <QtGlobal>

#include <functional>
#include <stdexcept>
#include <utility>

namespace oxel::ui::exportscreen {

// Holds the render context and the engine's export mode for one job: the context current on the
// worker thread with BeginExport on entry; EndExport and the context let go (current nowhere,
// belonging to no thread) on every way out.
class ExportScope {
public:
    // enter runs once the context is current, before BeginExport; leave after EndExport, with the
    // context still current.
    ExportScope(common::OxelRenderContext* context, ExportEngines* engines, std::function<void()> enter = {},
                std::function<void()> leave = {})
        : m_context(context), m_engines(engines), m_leave(std::move(leave)) {
        if (m_engines == nullptr)
            return;
        if (m_context != nullptr && !m_context->AcquireOnThisThread())
            throw std::runtime_error(
                "The OpenGL rendering context could not be made current for the export.");
        try {
            if (enter)
                enter();
            m_engines->BeginExport();
        } catch (...) {
            Leave();
            Release();
            throw;
        }
    }
    ~ExportScope() {
        if (m_engines == nullptr)
            return;
        try {
            m_engines->EndExport();
        } catch (...) {
            qWarning("export: the render engine failed to leave its export mode");
        }
        Leave();
        Release();
    }
    ExportScope(const ExportScope&) = delete;
    ExportScope& operator=(const ExportScope&) = delete;

private:
    void Leave() {
        if (!m_leave)
            return;
        try {
            m_leave();
        } catch (...) {
            qWarning("export: the job's own render engine failed to close");
        }
    }
    void Release() {
        if (m_context != nullptr)
            m_context->ReleaseFromThisThread();
    }

    common::OxelRenderContext* m_context;
    ExportEngines* m_engines; // null: the job renders on lanes, each in a scope of its own
    std::function<void()> m_leave;
};

} // namespace oxel::ui::exportscreen
