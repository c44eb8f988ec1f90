#pragma once
// The expression evaluator of property expressions. The document library only declares it and
// hands it along; the main program implements it and installs one per project.

#include <project/ProjectApi.h>
#include <project/PropertyValue.h>

#include <memory>
#include <string>

namespace oxel::project {

class CompositionAsset;

class PROJECT_API AbstractExpressionEngine {
public:
    AbstractExpressionEngine() = default;
    AbstractExpressionEngine(const AbstractExpressionEngine&) = default;
    AbstractExpressionEngine& operator=(const AbstractExpressionEngine&) = default;
    virtual ~AbstractExpressionEngine() = default;

    // Makes the composition (may be empty) and the property's current value available to the
    // next evaluation.
    virtual void PrepareContext(const std::shared_ptr<CompositionAsset>& composition,
                                const PropertyValue& value) = 0;
    // Checks the text without running it. On failure, when error is not null, stores
    // "Line <n>\n<message>".
    virtual bool CheckSyntax(const std::string& expression, std::wstring* error) = 0;
    // Runs the text and converts its result to the kind value holds; on failure value is unchanged
    // and, when error is not null, the error text is stored as CheckSyntax does.
    virtual bool Evaluate(const std::string& expression, PropertyValue& value, std::wstring* error) = 0;
};

} // namespace oxel::project
