#pragma once

// Form definitions: the XML file of a form id, read into a tree of nodes (the form program)
// and run against a frame. Layout elements go to the frame as start and end events; the
// control elements (if, select/case, set, for, break, continue, include, STATIC, form-title)
// are interpreted here, so one file can show different fields depending on the data.
//
// Attributes are kept as lines "@name=value" and looked up by "@name" without regard to case.

#include "eventdata/def_opcodes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QXmlStreamReader;

namespace qv {

class TGenericDataSet;
class TQV_Form;
class TQV_FormCommand;

// What a form program hands its layout elements to (the dynamic frame).
class IQVFormHandler {
public:
    virtual ~IQVFormHandler() = default;
    virtual void QVFormsStartElement(const QString& sValue, const QStringList& attribs) = 0;
    virtual void QVFormsEndElement(const QString& sValue) = 0;
    virtual void QVFormsCharData(const QString& sValue) = 0;
};

// The value of the attribute line "@name=value" for name ("@name", case ignored); empty when
// the list has none. found tells whether it was there.
QString FormAttribute(const QStringList& attribs, const QString& name, bool* found = nullptr);
bool HasFormAttribute(const QStringList& attribs, const QString& name);

// Reads a field by path with a default data set, through the application's data services
// (a data set name, a dot and a field; "VALUESET." entries; a plain name is a field of
// defaultdataset).
QString FormFieldValue(const QString& path, const TGenericDataSet* defaultdataset, bool* found = nullptr);
// The local data set of the application ("LOCAL"); nullptr without services.
TGenericDataSet* FormLocalDataSet();

// The value of an expression of a form definition: "$key" translated in "DATA_TEXT", "%name"
// the lines of a values file, "=count(path)", "@path" and "@path[index]", anything else itself.
QString EvaluateFormValue(const QString& value);


// A node of a form program.
class TQV_FormOpcode {
public:
    TQV_FormOpcode(TQV_Form* form, TQV_FormCommand* owner);
    virtual ~TQV_FormOpcode() = default;
    TQV_FormOpcode(const TQV_FormOpcode&) = delete;
    TQV_FormOpcode& operator=(const TQV_FormOpcode&) = delete;
    virtual void Execute() {}

    TQV_Form* Form() const { return FForm; }
    TQV_FormCommand* Owner() const { return FOwner; }

protected:
    TQV_Form* FForm;
    TQV_FormCommand* FOwner;
};

// Character data of a definition, already trimmed.
class TQV_FormText : public TQV_FormOpcode {
public:
    TQV_FormText(TQV_Form* form, TQV_FormCommand* owner, const QString& text);
    void Execute() override;
    const QString& Text() const { return FText; }

private:
    QString FText;
};

// An element with its attributes and children.
class TQV_FormCommand : public TQV_FormOpcode {
public:
    // Appends itself to owner's children when owner is set (owner then owns it).
    TQV_FormCommand(TQV_Form* form, TQV_FormCommand* owner, const QString& command,
                    const QStringList& attribs);
    void Execute() override;

    const QString& Command() const { return FCommand; }
    const QStringList& Attribs() const { return FAttribs; }
    const std::vector<std::unique_ptr<TQV_FormOpcode>>& Children() const { return FCommandList; }
    TControlFlags ControlFlags() const { return FControlFlags; }
    void Adopt(std::unique_ptr<TQV_FormOpcode> child);
    void ClearChildren() { FCommandList.clear(); }
    // Hands the children over (freeing a deep tree without recursion).
    std::vector<std::unique_ptr<TQV_FormOpcode>> TakeChildren() { return std::move(FCommandList); }

    void ExecuteIf();
    void ExecuteSelect();
    void ExecuteCase();

protected:
    void ExecuteChildren();
    QString Attrib(const QString& name) const { return FormAttribute(FAttribs, name); }

private:
    void ExecuteFor();
    void ExecuteFormTitle();
    // Marks flag on this node and its owners up to the nearest element named in stops (or
    // the root).
    void MarkUp(TControlFlag flag, const QStringList& stops);

    QString FCommand;
    QStringList FAttribs;
    std::vector<std::unique_ptr<TQV_FormOpcode>> FCommandList;
    TControlFlags FControlFlags;
};

// An include element: the nodes of another definition (a form id, or a plan through the plan
// form generator) become its children; loaded once per name.
class TQV_IncludeCommand : public TQV_FormCommand {
public:
    using TQV_FormCommand::TQV_FormCommand;
    void Execute() override;
    const QString& CachedFormName() const { return FCachedFormName; }

private:
    QString FCachedFormName;
};

// Turns a plan name into form definition text; installed by the event plan. Without one, a
// plan include stays empty.
using TPlanFormSource = std::function<QString(const QString& planname)>;
void SetPlanFormSource(TPlanFormSource source);

// A form program.
class TQV_Form {
public:
    // The definition of the form id (empty program when there is none or it cannot be read).
    explicit TQV_Form(const QString& templatename);
    // A program parsed from definition text (tests and generated forms).
    static std::unique_ptr<TQV_Form> FromText(const QString& text);
    ~TQV_Form();
    TQV_Form(const TQV_Form&) = delete;
    TQV_Form& operator=(const TQV_Form&) = delete;

    // Runs the program against frame; nothing for an empty program.
    void Execute(IQVFormHandler* frame);

    TQV_FormCommand* FormRoot() const { return FFormRoot.get(); }
    IQVFormHandler* DynamicFrame() const { return FDynamicFrame; }

    // Run-time guards: how many loop passes one run may make in all, and how deep includes
    // may nest.
    static constexpr int kMaxLoopPasses = 10000;
    static constexpr int kMaxIncludeDepth = 16;
    // Elements nested deeper than this (counting the elements that include them) are left
    // out when the definition is read, as the defaulting rules do.
    static constexpr int kMaxNesting = 256;
    // How many elements one run hands to the frame: the shipped forms build about 60, and a
    // short loop could build fields without end.
    static constexpr int kMaxFormElements = 2000;

private:
    friend class TQV_FormParser;
    friend class TQV_FormCommand;
    friend class TQV_IncludeCommand;
    TQV_Form() = default;

    std::unique_ptr<TQV_FormCommand> FFormRoot;
    IQVFormHandler* FDynamicFrame = nullptr;
    // The names of the includes being run, outermost first.
    QStringList FIncludeStack;
    int FLoopPasses = 0;
    bool FLoopLimitLogged = false;
    int FElements = 0;
    bool FElementLimitLogged = false;
};

// Fills a form program from definition text. With a target command, the definition's nodes
// become children of it (an include); without, the root element "form" becomes the program's
// root. Malformed XML keeps what was read before the fault.
class TQV_FormParser {
public:
    TQV_FormParser(TQV_Form* form, TQV_FormCommand* target = nullptr);
    // False when the text is not well-formed.
    bool Parse(const QByteArray& bytes);
    bool Parse(const QString& text);

private:
    bool Run(QXmlStreamReader& reader);

    QStringList FTempAttributes;
    bool FNestingLogged = false;
    TQV_Form* FCurrentForm;
    TQV_FormCommand* FCurrentCommand;
    TQV_FormCommand* FTarget;
};

} // namespace qv
