#include "qvxcwin/res/Translation.h"

#include <gtk/gtk.h>

#include <string>

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stockitem.h>
#include <wx/translation.h>

#include "qvxcwin/res/MoFile.h"

namespace {

// Far above any catalogue of the program's texts.
constexpr wxFileOffset k_largest_catalogue = 16 * 1024 * 1024;

// The catalogue in a file, read once and checked before the toolkit takes
// its tables; nullptr when it is missing, too large or not sound, with
// refused set to true for a file that is there.
wxMsgCatalog *ReadCatalogue(const wxString &path, const wxString &domain, bool &refused) {
    refused = false;
    if (!wxFileName::FileExists(path)) return nullptr;
    refused = true;
    wxFFile file(path, "rb");
    const wxFileOffset length = file.IsOpened() ? file.Length() : -1;
    if (length <= 0 || length > k_largest_catalogue) return nullptr;
    wxCharBuffer bytes(static_cast<size_t>(length));
    if (file.Read(bytes.data(), static_cast<size_t>(length)) != static_cast<size_t>(length)) return nullptr;
    if (!IsSoundMoFile(reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<size_t>(length)))
        return nullptr;
    wxMsgCatalog *catalogue = wxMsgCatalog::CreateFromData(bytes, domain);
    refused = catalogue == nullptr;
    return catalogue;
}

// The program's catalogue comes only from the program's own folder, never
// from the system's; the toolkit's from where the toolkit keeps its own.
class CatalogueLoader : public wxTranslationsLoader {
public:
    explicit CatalogueLoader(const wxString &folder) : m_folder(folder) {}

    wxMsgCatalog *LoadCatalog(const wxString &domain, const wxString &lang) override {
        if (domain != k_text_domain) return m_toolkit.LoadCatalog(domain, lang);
        const wxString path = CataloguePath(lang);
        if (path.empty()) return nullptr;
        bool refused = false;
        wxMsgCatalog *catalogue = ReadCatalogue(path, domain, refused);
        if (refused) m_refused = path;
        return catalogue;
    }

    // The last catalogue of the program's that was there but not taken.
    const wxString &Refused() const { return m_refused; }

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
    wxString m_refused;
    wxFileTranslationsLoader m_toolkit;
};

// The toolkit shows a button whose label equals its stock label as GTK's
// stock item, which GTK translates in the process's message locale (the
// desktop's, maybe English). Re-registered with the labels of the language
// in force, the stock items read as the program's buttons do.
void RegisterStockLabels() {
    // Without a display (no windows) there is no stock button to label.
    if (gdk_display_get_default() == nullptr) return;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    for (int id = wxID_LOWEST; id <= wxID_HIGHEST; id++) {
        const char *stock = wxIsStockID(id) ? wxGetStockGtkID(id) : nullptr;
        GtkStockItem item;
        if (stock == nullptr || !gtk_stock_lookup(stock, &item)) continue;
        // The toolkit's access-key mark is '&' ("&&" a plain one); GTK's '_'.
        wxString label;
        const wxString text = wxGetStockLabel(id, wxSTOCK_WITH_MNEMONIC);
        for (size_t i = 0; i < text.length(); i++) {
            if (text[i] == '&' && i + 1 < text.length() && text[i + 1] == '&') {
                label += '&';
                i++;
            } else if (text[i] == '&') {
                label += '_';
            } else if (text[i] == '_') {
                label += "__";
            } else {
                label += text[i];
            }
        }
        std::string utf8 = label.utf8_string();
        item.label = utf8.data();
        // Not to be translated again by GTK.
        item.translation_domain = nullptr;
        gtk_stock_add(&item, 1);
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace

wxString Tr(const wxString &text) {
    // The empty text names a catalogue's header, not a text.
    if (text.empty()) return text;
    if (const wxTranslations *translations = wxTranslations::Get())
        if (const wxString *translated = translations->GetTranslatedString(text, k_text_domain)) return *translated;
    return text;
}

wxString Tr(const char *utf8) { return Tr(wxString::FromUTF8(utf8)); }

wxString Tr(const std::string &utf8) { return Tr(wxString::FromUTF8(utf8)); }

wxString LanguageCode(long language) { return language == 1 ? "en" : ""; }

LanguageSetUp InstallLanguage(long language, const wxString &program_folder) {
    // The toolkit's warnings are not for the user: a refused catalogue is
    // told by the caller, once.
    wxLogNull quiet;
    LanguageSetUp result;
    const wxString code = LanguageCode(language);
    auto *translations = new wxTranslations;
    auto *loader = new CatalogueLoader(program_folder + "/lang");
    translations->SetLoader(loader);
    if (!code.empty()) {
        translations->SetLanguage(code);
        translations->AddCatalog(k_text_domain, wxLANGUAGE_POLISH);
        result.program = translations->IsLoaded(k_text_domain);
        if (!result.program) result.refused = loader->Refused();
    }
    result.toolkit_language = result.program ? code : wxString("pl");
    translations->SetLanguage(result.toolkit_language);
    translations->AddStdCatalog();
    result.toolkit = translations->IsLoaded("wxstd-" wxSTRINGIZE(wxMAJOR_VERSION) "." wxSTRINGIZE(wxMINOR_VERSION)) ||
                     translations->IsLoaded("wxstd");
    wxTranslations::Set(translations);
    RegisterStockLabels();
    return result;
}

wxString LanguageSetUpMessage(const LanguageSetUp &setup) {
    if (setup.refused.empty()) return wxString();
    return wxString::Format(Tr("Plik tłumaczenia %s jest uszkodzony i nie został wczytany. "
                               "Program wyświetla teksty w języku polskim."),
                            setup.refused);
}

void RemoveLanguage() {
    wxTranslations::Set(nullptr);
    RegisterStockLabels();
}
