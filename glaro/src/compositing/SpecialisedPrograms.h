#pragma once
// The one builder of specialised programs. A blend keeps one program per DrawSelectors form: the
// general one from its fragment text as it stands, every other from the text specialised for the
// form (SpecialisedFragmentSource), each built the first time a draw asks for it. Blend (with its
// layer and lit forms) and GradeBlend keep their forms here, and a blend its forms with a run of pixel
// stages pasted in, by the run's key.

#include <compositing/LayerPrograms.h>
#include <glaro/gl/KtGLexception.h>
#include <glaro/gl/KtShaderProgram.h>

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace oxel::glaro::lib {

// Compiles the vertex text and the fragment text of the form, lets `bindAttributes` bind the
// attribute locations and links, between the two log lines when LogShaders is on. A compile or link
// failure throws KtGLSLexception.
kcore::gl::KtShaderProgramPtr
BuildSpecialisedProgram(const std::string& vertexSource, const std::string& fragmentSource,
                        DrawSelectors selectors, const char* logBegin, const char* logEnd,
                        const std::function<void(kcore::gl::KtShaderProgram&)>& bindAttributes);

// The forms of one blend; `Form` is the caller's record of a built program (its `program` and the
// uniform locations it looks up). The general form (0) always exists.
template <typename Form> class SpecialisedPrograms {
public:
    SpecialisedPrograms(std::string vertexSource, std::string fragmentSource, const char* logBegin,
                        const char* logEnd)
        : vertexSource_(std::move(vertexSource)), fragmentSource_(std::move(fragmentSource)),
          logBegin_(logBegin), logEnd_(logEnd), current_(&forms_[0]) {}
    SpecialisedPrograms(const SpecialisedPrograms&) = delete;
    SpecialisedPrograms& operator=(const SpecialisedPrograms&) = delete;

    // Makes the form of the selectors current, building its program when it has none; true when it
    // was built just now, so that the caller looks its uniforms up. A failed build throws and leaves
    // the form without a program.
    bool Select(DrawSelectors selectors,
                const std::function<void(kcore::gl::KtShaderProgram&)>& bindAttributes) {
        current_ = &forms_[selectors.FormIndex()];
        if (current_->program)
            return false;
        current_->program = BuildSpecialisedProgram(vertexSource_, fragmentSource_, selectors, logBegin_,
                                                    logEnd_, bindAttributes);
        return true;
    }

    // Makes current the form of the selectors built from a fragment text of its own, which `text`
    // makes from the blend's general one at first need (a run of pixel stages pasted in) and `key`
    // names; true in `built` when it was built just now. Null, with the current form unchanged, when
    // its program does not build: that form is refused from then on, not built again each draw. A
    // form that reads fewer inputs than the blend's vertex program writes brings its own.
    Form* SelectPasted(DrawSelectors selectors, const std::string& key,
                       const std::function<std::string(const std::string&)>& text,
                       const std::function<void(kcore::gl::KtShaderProgram&)>& bindAttributes, bool& built,
                       const std::string* vertexSource = nullptr) {
        built = false;
        const std::string formKey = std::to_string(selectors.FormIndex()) + '\n' + key;
        if (refused_.count(formKey) != 0)
            return nullptr;
        Form& form = pasted_[formKey];
        if (!form.program) {
            try {
                form.program = BuildSpecialisedProgram(vertexSource ? *vertexSource : vertexSource_,
                                                       text(fragmentSource_), selectors, logBegin_, logEnd_,
                                                       bindAttributes);
            } catch (const kcore::gl::KtGLSLexception&) {
                pasted_.erase(formKey);
                refused_.insert(formKey);
                return nullptr;
            }
            built = true;
        }
        current_ = &form;
        return &form;
    }

    Form& Current() { return *current_; }
    const Form& Current() const { return *current_; }
    const std::string& VertexSource() const { return vertexSource_; }
    const std::string& FragmentSource() const { return fragmentSource_; }

private:
    std::string vertexSource_;
    std::string fragmentSource_;
    const char* logBegin_;
    const char* logEnd_;
    // By DrawSelectors::FormIndex.
    std::map<std::size_t, Form> forms_;
    // By form and the key of what was pasted.
    std::map<std::string, Form> pasted_;
    std::set<std::string> refused_;
    Form* current_;
};

} // namespace oxel::glaro::lib
