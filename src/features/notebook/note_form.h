// The note editor's form as a plain value and the one rule that turns it
// into a save: draftOf(form). Pure: the texts go to the service as typed
// (it trims the title, stores a blank one as none, and checks both).
#pragma once

#include "core/json_text.h"

#include <QString>

#include <optional>

namespace zm::notebook {

// The form as the user left it.
struct NoteForm {
    std::optional<qint64> noteId; // none: a new note
    QString title;
    QString body;
};

// What a save sends: the arguments of createNote / updateNote and the
// payload its command id is made from: ["new" | "edit", id or null, title,
// body].
struct NoteSaveDraft {
    std::optional<qint64> noteId;
    QString content;
    std::optional<QString> title;
    nlohmann::ordered_json payload;
};

inline NoteSaveDraft draftOf(const NoteForm& form)
{
    NoteSaveDraft d;
    d.noteId = form.noteId;
    d.content = form.body;
    d.title = form.title;
    d.payload = nlohmann::ordered_json::array({form.noteId ? "edit" : "new"});
    d.payload.push_back(form.noteId ? nlohmann::ordered_json(*form.noteId) : nlohmann::ordered_json(nullptr));
    d.payload.push_back(jsontext::toStd(form.title));
    d.payload.push_back(jsontext::toStd(form.body));
    return d;
}

} // namespace zm::notebook
