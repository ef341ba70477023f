// User-visible texts of the office package readers and writers, exact wording.
#pragma once

#include <string_view>

namespace vone::docs::texts {

// Each "{}" slot is filled through fill with one value, the message of the step that failed.
inline constexpr std::string_view DOCX_OPEN_FAILED = "Ouverture .docx impossible : {}";
inline constexpr std::string_view DOCX_INVALID_ARCHIVE = "Archive .docx invalide : {}";
inline constexpr std::string_view DOCX_DOCUMENT_MISSING = "word/document.xml introuvable dans le .docx";
inline constexpr std::string_view DOCX_XML_ERROR = "Erreur XML .docx : {}";
inline constexpr std::string_view DOCX_DOCUMENT_TOO_LARGE = "Entrée trop volumineuse : word/document.xml (plus de 256 Mio)";
inline constexpr std::string_view DOCX_CREATE_FAILED = "Création .docx impossible : {}";
// document_title falls back to this when the path has no usable final name or its stem is not
// valid UTF-8.
inline constexpr std::string_view DOCX_DEFAULT_TITLE = "document";
// recents_name shows this when the path has no ordinary final component.
inline constexpr std::string_view DOCX_RECENTS_NAME = "doc.docx";

inline constexpr std::string_view XLSX_OPEN_FAILED = "Ouverture .xlsx impossible : {}";
inline constexpr std::string_view XLSX_INVALID_ARCHIVE = "Archive .xlsx invalide : {}";
inline constexpr std::string_view XLSX_CREATE_FAILED = "Création .xlsx impossible : {}";
inline constexpr std::string_view XLSX_DEFAULT_TITLE = "classeur";
inline constexpr std::string_view XLSX_RECENTS_NAME = "sheet.xlsx";
// Takes one value in its slot.
inline constexpr std::string_view XLSX_SHEET_NAME = "Feuille {}";

inline constexpr std::string_view PPTX_OPEN_FAILED = "Ouverture .pptx impossible : {}";
inline constexpr std::string_view PPTX_INVALID_ARCHIVE = "Archive .pptx invalide : {}";
inline constexpr std::string_view PPTX_CREATE_FAILED = "Création .pptx impossible : {}";
inline constexpr std::string_view PPTX_DEFAULT_TITLE = "presentation";
inline constexpr std::string_view PPTX_RECENTS_NAME = "slides.pptx";
// read_pptx fills it with the slide's position in sorted order, starting at 1. It is used when the
// slide has no non-blank paragraph.
inline constexpr std::string_view PPTX_SLIDE_TITLE = "Diapositive {}";
inline constexpr std::string_view PPTX_NEW_TITLE = "Nouvelle présentation";

} // namespace vone::docs::texts
