#pragma once

// The event plan and budget: records of free fields whose layout a template describes. A
// template ("*.plan" or "*.budget" in the "plans" folder below the configuration folder) lists
// item groups, lines and items; from it the form generator writes the fields of the plan and
// budget windows (dynamic-form markup) and the report generator the plan's part of a report
// (report-template markup) whose cells show the record "EVENTPLAN".
//
// Template elements: "plan-items" (with the template's "description"), "plan-title",
// "item-group" (a page), "line"/"headerline" (a row), "item" (a field; "type" as the dynamic
// forms name it), "text"/"item-text" (a label), "form-columns"/"form-column" (the form's column
// layout), "qv-form"/"qv-report" (markup for one of the two outputs only), "form-hidden" and
// "doc-hidden" (content left out of one output). Any other element is copied. Labels, texts and
// attribute values are written escaped, so that "&" or "<" in a template stays text.
//
// Settings: "qvplan.ini" of the configuration folder, sections "PlanFormGen Columns"
// ("formcolN_x", "formcolN_w" for N = 1..3), "PlanReportGen StartTags" and
// "PlanReportGen EndTags" (report markup written at an element's start and end; in start markup
// "%description%" is an item group's description and "%attributes%" the element's attributes).

#include "eventdata/generic_data_set.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class QXmlStreamReader;

namespace qv {

// The plan record and the budget record of an event.
class TEventPlanDataset : public TGenericDataSet {
public:
    using TGenericDataSet::TGenericDataSet;
};

// The folder of the templates and the full name of one of them.
QString PlanTemplateFolder();
QString PlanTemplatePath(const QString& plan);

// The text of a template's bytes: UTF-8 when they contain encoding="UTF-8", otherwise the
// Windows-1252 code page.
QString DecodePlanTemplate(const QByteArray& bytes);

// The "description" of the last "plan-items" element of the template file; empty when the file
// is missing, has none or cannot be read or parsed.
QString GetPlanDescription(const QString& filename);

// The comma text of "file|description" of every template with the extension ("plan" or
// "budget"), sorted by file name; the file name stands in for a missing description.
QString ScanPlanTemplates(const QString& extension);
// Stores the templates in "SYS_AVAILABLE_PLANS" and "SYS_AVAILABLE_BUDGETS" of the data set.
void ScanForPlans(TGenericDataSet& data);
void ScanForBudgets(TGenericDataSet& data);

// Walks a template once; the generators handle its elements.
class TPlanTemplateWalker {
public:
    virtual ~TPlanTemplateWalker() = default;

protected:
    struct TAttribute {
        QString Name;
        QString Value;
    };
    // Reads the template file of the plans folder and walks it; false when there is no such
    // file. A template that is not well-formed is walked up to the fault, which is logged.
    bool WalkFile(const QString& plan);
    // Walks template text.
    void WalkText(const QString& text, const QString& name);

    virtual void StartElement(const QString& name, const QList<TAttribute>& attributes) = 0;
    virtual void EndElement(const QString& name) = 0;
    virtual void CharData(const QString& text) = 0;

    // The attribute text: name="value" and a blank for each attribute, values escaped; an "id"
    // (and, when prefixUpdateField, an "update-field") beginning with "_" gets the group id
    // in front.
    QString AttributeText(const QList<TAttribute>& attributes, bool prefixUpdateField) const;
    static QString Attribute(const QList<TAttribute>& attributes, const char* name);
    static bool Is(const QString& name, const char* what);

    QString FTopLevelID;

private:
    void FlushChars();
    QString FPendingChars;
};

class TPlanFormGenerator : public TPlanTemplateWalker {
public:
    // Loads the three default columns from "qvplan.ini".
    TPlanFormGenerator();
    // The form markup of the template; empty for an empty name, "none" (any case) or a file
    // that does not exist.
    QString GenerateForm(const QString& plan);
    // The form markup of template text (no file).
    QString GenerateFormFromText(const QString& text);

    const QList<int>& ColumnStarts() const { return FColumnStarts; }
    const QList<int>& ColumnWidths() const { return FColumnWidths; }

protected:
    void StartElement(const QString& name, const QList<TAttribute>& attributes) override;
    void EndElement(const QString& name) override;
    void CharData(const QString& text) override;

private:
    struct TLabelled {
        QString Type;
        QString Attributes;
        QString Description;
        QStringList AdditionalDescLines;
        int Position_X = -1;
        int FieldWidth = 100;
        int VertAdjust = 0;
        bool HasLabel = false;
    };
    void Reset();
    void Line(const QString& text);
    void AddLabelPiece(TLabelled& target, const QString& text);
    void WriteExtraLines(const TLabelled& target, int indent);
    void WriteField(const TLabelled& field);
    void WriteText(const TLabelled& text);
    void EndLine();

    QString FOutput;
    int FColumn = 0;
    QList<int> FColumnStarts;
    QList<int> FColumnWidths;
    QList<int> FDefaultStarts;
    QList<int> FDefaultWidths;
    std::optional<TLabelled> FCurrentFormField;
    std::optional<TLabelled> FCurrentFormText;
    int FCurrentLineAddHeight = 0;
    bool FReportPassthrough = false;
    bool FFormPassthrough = false;
    bool FIgnore = false;
};

class TPlanReportGenerator : public TPlanTemplateWalker {
public:
    // Loads the two tag maps from "qvplan.ini".
    TPlanReportGenerator();
    // The report markup of the template; empty when the file does not exist.
    QString GenerateReport(const QString& plan);
    QString GenerateReportFromText(const QString& text);
    // Sets a tag map entry (keys without regard to case).
    void SetStartTag(const QString& key, const QString& markup) { FStartTagMap.insert(key.toLower(), markup); }
    void SetEndTag(const QString& key, const QString& markup) { FEndTagMap.insert(key.toLower(), markup); }

protected:
    void StartElement(const QString& name, const QList<TAttribute>& attributes) override;
    void EndElement(const QString& name) override;
    void CharData(const QString& text) override;

private:
    struct TReportField {
        QString ID;
        QString Type;
        QString Description;
    };
    void Reset();
    void WriteStartMap(const QString& key, const QString& description, const QString& attributes);
    void WriteEndMap(const QString& key);
    void WriteField(const TReportField& field);

    QString FOutput;
    int FColumn = 0;
    QHash<QString, QString> FStartTagMap;
    QHash<QString, QString> FEndTagMap;
    std::optional<TReportField> FCurrentReportField;
    bool FReportPassthrough = false;
    bool FFormPassthrough = false;
    bool FIgnore = false;
};

// Lets the dynamic forms' plan includes generate their content from the templates.
void InstallPlanFormSource();

} // namespace qv
