/*
 * Binds one control to one field of a data link's data set. The field is looked up again by name
 * whenever the link activates or the layout changes. A change of field, edit state or record
 * recomputes the editing and modified flags and reports through the callbacks. UpdateData calls
 * back to write only when the control has marked its text modified.
 */
#include "common/WkFieldDataLink.h"

void TWkFieldDataLink::SetFieldName(const std::string& name) {
    if (name == fieldName_) return;
    fieldName_ = name;
    UpdateField();
}

void TWkFieldDataLink::UpdateField() {
    TField* f = nullptr;
    // FieldByName runs only on an active link that has a name. If it raises for a missing field,
    // field_ keeps its old value.
    if (Active() && !fieldName_.empty()) f = &DataSet()->FieldByName(fieldName_);
    SetField(f);
}

void TWkFieldDataLink::SetField(TField* f) {
    if (f == field_) return;
    field_ = f;
    // A new field recomputes editing, because the field may be read-only, and refreshes the shown
    // value.
    EditingChanged();
    RecordChanged(nullptr);
}

bool TWkFieldDataLink::Edit() {
    if (CanModify()) TDataLink::Edit();
    return editing_;
}

void TWkFieldDataLink::SetEditing(bool v) {
    if (v == editing_) return;
    editing_ = v;
    // Any change of edit state discards the control's pending text.
    modified_ = false;
    if (OnEditingChange) OnEditingChange(*this);
}

void TWkFieldDataLink::FocusControl(TField* const* fieldRef) {
    // The check compares field pointers, not names; the control must be focusable, enabled and
    // visible.
    if (!fieldRef || !*fieldRef || *fieldRef != field_) return;
    if (control_ && control_->focusPolicy() != Qt::NoFocus && control_->isEnabled() && control_->isVisible())
        control_->setFocus();
}

void TWkFieldDataLink::ActiveChanged() {
    UpdateField();
    if (OnActiveChange) OnActiveChange(*this);
}

void TWkFieldDataLink::LayoutChanged() {
    UpdateField();
    RecordChanged(nullptr);
}

void TWkFieldDataLink::DataSetChanged() {
    RecordChanged(nullptr);
    if (OnDataSetChanged) OnDataSetChanged(*this);
}

void TWkFieldDataLink::DataSetScrolled(int) {
    RecordChanged(nullptr);
    if (OnDataSetScrolled) OnDataSetScrolled(*this);
}

void TWkFieldDataLink::EditingChanged() {
    SetEditing(TDataLink::Editing() && CanModify());
}

void TWkFieldDataLink::RecordChanged(TField* field) {
    // A change to a different field is ignored, and nullptr stands for the whole record.
    if (field && field != field_) return;
    if (OnDataChange) OnDataChange(*this);
    modified_ = false;
}

void TWkFieldDataLink::UpdateData() {
    if (!modified_) return;
    if (field_ && OnUpdateData) OnUpdateData(*this);
    modified_ = false;
}
