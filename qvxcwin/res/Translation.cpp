#include "qvxcwin/res/Translation.h"

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/translation.h>

#include "qvxcwin/res/MoFile.h"

namespace {

// Far above any catalogue of the program's texts.
constexpr wxFileOffset k_largest_catalogue = 16 * 1024 * 1024;

// The catalogue in a file, read once and checked before the toolkit takes
// its tables; nullptr when it is missing, too large or not sound.
wxMsgCatalog *ReadCatalogue(const wxString &path, const wxString &domain) {
    if (!wxFileName::FileExists(path)) return nullptr;
    wxFFile file(path, "rb");
    const wxFileOffset length = file.IsOpened() ? file.Length() : -1;
    if (length <= 0 || length > k_largest_catalogue) return nullptr;
    wxCharBuffer bytes(static_cast<size_t>(length));
    if (file.Read(bytes.data(), static_cast<size_t>(length)) != static_cast<size_t>(length)) return nullptr;
    if (!IsSoundMoFile(reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<size_t>(length)))
        return nullptr;
    return wxMsgCatalog::CreateFromData(bytes, domain);
}

// The program's catalogue comes only from the program's own folder, never
// from the system's; the toolkit's from where the toolkit keeps its own.
class CatalogueLoader : public wxTranslationsLoader {
public:
    explicit CatalogueLoader(const wxString &folder) : m_folder(folder) {}

    wxMsgCatalog *LoadCatalog(const wxString &domain, const wxString &lang) override {
        if (domain != k_text_domain) return m_toolkit.LoadCatalog(domain, lang);
        const wxString path = CataloguePath(lang);
        return path.empty() ? nullptr : ReadCatalogue(path, domain);
    }

    wxArrayString GetAvailableTranslations(const wxString &domain) const override {
        if (domain != k_text_domain) return m_toolkit.GetAvailableTranslations(domain);
        wxArrayString found;
        wxDir dir(m_folder);
        wxString name;
        if (!wxDir::Exists(m_folder) || !dir.IsOpened()) return found;
        for (bool more = dir.GetFirst(&name, wxString(), wxDIR_DIRS); more; more = dir.GetNext(&name))
            if (wxFileName::FileExists(CataloguePath(name))) found.push_back(name);
        return found;
    }

private:
    wxString CataloguePath(const wxString &lang) const {
        // A language name is one path component.
        if (lang.empty() || lang.find('/') != wxString::npos || lang == "." || lang == "..") return wxString();
        return m_folder + "/" + lang + "/" + k_text_domain + ".mo";
    }

    wxString m_folder;
    wxFileTranslationsLoader m_toolkit;
};

}  // namespace

wxString Tr(const wxString &text) {
    // The empty text names a catalogue's header, not a text.
    if (text.empty()) return text;
    if (const wxTranslations *translations = wxTranslations::Get())
        if (const wxString *translated = translations->GetTranslatedString(text, k_text_domain)) return *translated;
    return text;
}

wxString Tr(const char *utf8) { return Tr(wxString::FromUTF8(utf8)); }

wxString LanguageCode(long language) { return language == 1 ? "en" : ""; }

LanguageSetUp InstallLanguage(long language, const wxString &program_folder) {
    // A catalogue that cannot be read is the same as none: no message.
    wxLogNull quiet;
    LanguageSetUp result;
    const wxString code = LanguageCode(language);
    auto *translations = new wxTranslations;
    translations->SetLoader(new CatalogueLoader(program_folder + "/lang"));
    if (!code.empty()) {
        translations->SetLanguage(code);
        translations->AddCatalog(k_text_domain, wxLANGUAGE_POLISH);
        result.program = translations->IsLoaded(k_text_domain);
    }
    result.toolkit_language = result.program ? code : wxString("pl");
    translations->SetLanguage(result.toolkit_language);
    translations->AddStdCatalog();
    result.toolkit = translations->IsLoaded("wxstd-" wxSTRINGIZE(wxMAJOR_VERSION) "." wxSTRINGIZE(wxMINOR_VERSION)) ||
                     translations->IsLoaded("wxstd");
    wxTranslations::Set(translations);
    return result;
}

void RemoveLanguage() { wxTranslations::Set(nullptr); }
