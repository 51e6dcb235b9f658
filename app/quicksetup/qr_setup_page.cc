/*
 * Builds two self-contained HTML pages by string concatenation from a table of translated texts,
 * one style sheet and one script. A language code selects a table entry, a key selects a text in
 * it, and each text is escaped for the place it lands in: HTML markup or a JavaScript string. The
 * form page carries the script that encodes the input with the PIN and posts it to /submit, then
 * replaces itself with the reply or alerts its text. The builders hold no mutable state, so they
 * can be called in any order.
 */
#include "app/quicksetup/qr_setup_page.h"

#include <array>
#include <utility>

namespace valdora::quicksetup {
namespace {

// Sizes both the key list and each language's text list. A surplus text fails to compile, but a
// missing one compiles and leaves an empty view at the end of the list, so keys and texts must be
// added together.
constexpr std::size_t kKeyCount = 23;
// Position is the only link between a key and its texts: kKeys[2] is "pin_label", so texts[2] must
// be the PIN label in every language. Inserting or moving a key means doing the same at that
// position in all four entries.
constexpr std::array<std::string_view, kKeyCount> kKeys = {
    "title",
    "subtitle",
    "pin_label",
    "pin_placeholder",
    "profile_name",
    "profile_name_placeholder",
    "m3u_tab",
    "xtream_tab",
    "m3u_label",
    "m3u_placeholder",
    "server_label",
    "server_placeholder",
    "user_label",
    "user_placeholder",
    "pass_label",
    "pass_placeholder",
    "submit_btn",
    "invalid_pin",
    "success_title",
    "success_desc",
    "error_bad_request",
    "error_invalid_pin",
    "error_server",
};

constexpr std::string_view kM3uExample = "http://example.com/playlist.m3u";
constexpr std::string_view kServerExample = "http://example.com:8080";

// Holds views only, which is sound because the entries below point at string literals and
// constants that live as long as the program.
struct PageLanguage {
    std::string_view code;
    std::array<std::string_view, kKeyCount> texts;
};

// The "en" entry must stay, since both fallbacks dereference its lookup without a null check.
// Where a long text spans several source lines, the adjacent literals join into one element; a
// comma between them would split it and shift every later text by one key.
constexpr std::array<PageLanguage, 4> kLanguages = {{
    {"tr",
     {"Valdora IPTV Kurulumu",
      "Bilgilerinizi girip televizyonunuza anında aktarın",
      "TV Ekranındaki 4 Haneli PIN Kodu",
      "Örn: 1234",
      "Profil Adı",
      "Örn: Ev Listem",
      "M3U Listesi",
      "Xtream Codes",
      "M3U / M3U8 Bağlantı URL'si",
      kM3uExample,
      "Sunucu Adresi (Server URL)",
      kServerExample,
      "Kullanıcı Adı (Username)",
      "Kullanıcı adınız",
      "Şifre (Password)",
      "Şifreniz",
      "Televizyona Gönder",
      "Lütfen TV ekranında gösterilen 4 haneli PIN kodunu girin.",
      "Profil Gönderildi!",
      "Bilgileriniz televizyonunuza başarıyla aktarıldı. Televizyon ekranından kurulumun "
      "tamamlandığını görebilirsiniz. Bu sayfayı kapatabilirsiniz.",
      "Eksik veya hatalı bilgi girdiniz.",
      "Hatalı veya geçersiz PIN kodu girdiniz.",
      "Sunucuda bir hata meydana geldi. Lütfen tekrar deneyin."}},
    {"en",
     {"Valdora IPTV Setup",
      "Enter your credentials and send them to your TV instantly",
      "4-Digit PIN Code on TV Screen",
      "e.g., 1234",
      "Profile Name",
      "e.g., Home Playlist",
      "M3U Playlist",
      "Xtream Codes",
      "M3U / M3U8 Connection URL",
      kM3uExample,
      "Server Address (Server URL)",
      kServerExample,
      "Username",
      "Your username",
      "Password",
      "Your password",
      "Send to TV",
      "Please enter the correct 4-digit PIN code displayed on the TV screen.",
      "Profile Sent!",
      "Your credentials have been successfully sent to your TV. You can see the setup "
      "completed on the TV screen. You can close this page.",
      "Missing or incorrect information provided.",
      "Incorrect or invalid PIN code entered.",
      "A server error occurred. Please try again."}},
    {"de",
     {"Valdora IPTV Setup",
      "Geben Sie Ihre Daten ein und senden Sie sie sofort an Ihren Fernseher",
      "4-stelliger PIN-Code auf dem TV-Bildschirm",
      "z.B., 1234",
      "Profilname",
      "z.B., Heimwiedergabeliste",
      "M3U-Wiedergabeliste",
      "Xtream-Codes",
      "M3U / M3U8 Verbindungs-URL",
      kM3uExample,
      "Server-Adresse (Server-URL)",
      kServerExample,
      "Benutzername",
      "Ihr Benutzername",
      "Passwort",
      "Ihr Passwort",
      "An Fernseher senden",
      "Bitte geben Sie den korrekten 4-stelligen PIN-Code ein, der auf dem TV-Bildschirm "
      "angezeigt wird.",
      "Profil Gesendet!",
      "Ihre Daten wurden erfolgreich an Ihren Fernseher gesendet. Sie können die "
      "abgeschlossene Einrichtung auf dem TV-Bildschirm sehen. Sie können diese Seite "
      "schließen.",
      "Fehlende oder falsche Informationen angegeben.",
      "Falscher oder ungültiger PIN-Code eingegeben.",
      "Ein Serverfehler ist aufgetreten. Bitte versuchen Sie es erneut."}},
    {"pt",
     {"Configuração do Valdora IPTV",
      "Digite seus dados e envie para a sua TV na hora",
      "Código PIN de 4 dígitos na tela da TV",
      "Ex.: 1234",
      "Nome do perfil",
      "Ex.: Minha lista",
      "Lista M3U",
      "Xtream Codes",
      "URL de conexão M3U / M3U8",
      kM3uExample,
      "Endereço do servidor (Server URL)",
      kServerExample,
      "Usuário (Username)",
      "Seu usuário",
      "Senha (Password)",
      "Sua senha",
      "Enviar para a TV",
      "Digite o código PIN de 4 dígitos exibido na tela da TV.",
      "Perfil enviado!",
      "Seus dados foram enviados para a TV com sucesso. Você pode ver a configuração "
      "concluída na tela da TV. Pode fechar esta página.",
      "Informações ausentes ou incorretas.",
      "Código PIN incorreto ou inválido.",
      "Ocorreu um erro no servidor. Tente novamente."}},
}};

// Matches the code exactly, case included: "de" is found, while "DE" or "de-AT" gives null and so
// leads callers to English. The returned pointer refers to the static table and never expires.
const PageLanguage* languageEntry(std::string_view code) {
    for (const PageLanguage& language : kLanguages) {
        if (language.code == code) {
            return &language;
        }
    }
    return nullptr;
}

// Turns the key into its position in kKeys and reads the same position in the entry. An unknown
// key gives an empty view rather than an error.
std::string_view textOf(const PageLanguage& language, std::string_view key) {
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        if (kKeys[i] == key) {
            return language.texts[i];
        }
    }
    return {};
}

// The page's language entry: the whole entry of `code`, else English.
const PageLanguage& pageLanguage(std::string_view code) {
    const PageLanguage* entry = languageEntry(code);
    return entry ? *entry : *languageEntry("en");
}

// Works in one pass over the input, so the ampersands it inserts are not escaped again: "a<b"
// becomes "a&lt;b". Both quote characters are covered because the result is also used inside
// attribute values such as placeholder. Bytes of multi-byte UTF-8 letters match no case and pass
// through unchanged.
std::string escapeHtml(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A JavaScript string literal that is also safe inside a script element.
std::string jsString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            // A lone backslash would otherwise start an escape sequence and alter the characters
            // after it.
            case '\\':
                out += "\\\\";
                break;
            // A raw line break is not allowed inside a quoted JavaScript string and would stop the
            // whole script from parsing.
            case '\n':
                out += "\\n";
                break;
            // The HTML parser ends a script element at "</script" even inside a string literal, so
            // the bracket is written as a Unicode escape, which JavaScript turns back into "<".
            case '<':
                out += "\\u003c";
                break;
            case '>':
                out += "\\u003e";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

// MAX in the .card rule is a placeholder that style() fills in. It must remain the first
// upper-case MAX in the text, because only the first match is replaced; the lower-case "max-width"
// before it does not match.
constexpr std::string_view kStyle = R"(
*{box-sizing:border-box}
body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;
background:#0F172A;color:#F1F5F9;font-family:sans-serif;padding:16px}
.card{width:100%;max-width:MAXpx;background:#1E293B;border-radius:18px;padding:24px;
box-shadow:0 10px 30px rgba(0,0,0,.4)}
h1{margin:0 0 6px;color:#FFC107;font-size:24px}
p{color:#CBD5E1;line-height:1.5}
.tabs{display:flex;gap:8px;margin:18px 0}
.tab{flex:1;padding:10px;border-radius:10px;border:1px solid #475569;background:transparent;
color:#CBD5E1;font-weight:600}
.tab.active{background:#FFC107;color:#000;border-color:#FFC107}
label{display:block;margin:12px 0 4px;font-size:13px;color:#94A3B8}
input{width:100%;padding:12px;border-radius:10px;border:1.5px solid #334155;background:#0F172A;
color:#F1F5F9;font-size:15px}
input:focus{outline:none;border-color:#FFC107}
.hidden{display:none}
button.send{width:100%;margin-top:20px;padding:14px;border:none;border-radius:10px;
background:#FFC107;color:#000;font-weight:700;font-size:16px}
.check{font-size:56px;color:#4CAF50;text-align:center}
)";

std::string style(int maxWidth) {
    std::string css(kStyle);
    // With 480, "MAXpx" becomes "480px". If the placeholder were removed, find would return npos
    // and replace would throw std::out_of_range.
    css.replace(css.find("MAX"), 3, std::to_string(maxWidth));
    return css;
}

// Returns everything up to the closing head tag, leaving body and the end of html to the caller.
// The lang attribute comes from the entry actually used, so a page that fell back to English says
// "en". The charset precedes the title so that its non-ASCII letters are read as UTF-8.
std::string head(const PageLanguage& language, std::string_view titleKey, int maxWidth) {
    return "<!DOCTYPE html>\n<html lang=\"" + std::string(language.code) +
           "\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           escapeHtml(textOf(language, titleKey)) + "</title>\n<style>" + style(maxWidth) +
           "</style>\n</head>\n";
}

// encrypt XORs each character with the PIN digit at i % 4, then Base64-encodes the UTF-8 bytes, as
// btoa accepts only codes up to 255. With PIN 1234, 'V' (0x56) ^ '1' (0x31) gives 0x67, and the
// fifth character uses '1' again. The length check must come before encrypt, which needs a
// non-empty PIN. The type and name are sent as entered. selectTab moves "required" along with
// visibility, because a hidden required input would block submission. CHALLENGE and
// TEXT_INVALID_PIN must be declared beforehand, and the form elements must already exist.
constexpr std::string_view kScript = R"(
function encrypt(text, pin) {
  var mixed = '';
  for (var i = 0; i < text.length; i++) {
    mixed += String.fromCharCode(text.charCodeAt(i) ^ pin.charCodeAt(i % pin.length));
  }
  var bytes = new TextEncoder().encode(mixed);
  var binary = '';
  for (var j = 0; j < bytes.length; j++) { binary += String.fromCharCode(bytes[j]); }
  return btoa(binary);
}
function selectTab(type) {
  var xtream = type === 'xtream';
  document.getElementById('type').value = type;
  document.getElementById('tab-m3u').classList.toggle('active', !xtream);
  document.getElementById('tab-xtream').classList.toggle('active', xtream);
  document.getElementById('group-m3u').classList.toggle('hidden', xtream);
  document.getElementById('group-xtream').classList.toggle('hidden', !xtream);
  document.getElementById('m3uUrl').required = !xtream;
  ['server', 'user', 'pass'].forEach(function (id) {
    document.getElementById(id).required = xtream;
  });
}
document.getElementById('tab-m3u').onclick = function () { selectTab('m3u'); };
document.getElementById('tab-xtream').onclick = function () { selectTab('xtream'); };
document.getElementById('m3uUrl').required = true;
document.getElementById('form').onsubmit = function (event) {
  event.preventDefault();
  var pin = document.getElementById('pin').value;
  if (pin.length !== 4) { alert(TEXT_INVALID_PIN); return; }
  var type = document.getElementById('type').value;
  var body = {challenge: encrypt(CHALLENGE, pin), type: type,
              name: document.getElementById('name').value};
  if (type === 'xtream') {
    body.server = encrypt(document.getElementById('server').value, pin);
    body.user = encrypt(document.getElementById('user').value, pin);
    body.pass = encrypt(document.getElementById('pass').value, pin);
  } else {
    body.m3uUrl = encrypt(document.getElementById('m3uUrl').value, pin);
  }
  fetch('/submit', {method: 'POST', headers: {'Content-Type': 'application/json'},
                    body: JSON.stringify(body)})
    .then(function (response) {
      return response.text().then(function (text) {
        if (response.ok) {
          document.open(); document.write(text); document.close();
        } else {
          alert(text);
        }
      });
    })
    .catch(function (error) { alert(error.message); });
};
)";

// The id doubles as the form name and the label's target, and the script looks inputs up by it, so
// renaming one means changing kScript too. `extra` is appended raw right after a closing quote, so
// it must start with a space.
std::string field(const PageLanguage& l, const char* id, const char* type, const char* label,
                  const char* placeholder, const std::string& extra = {}) {
    return "<label for=\"" + std::string(id) + "\">" + escapeHtml(textOf(l, label)) +
           "</label>\n<input id=\"" + id + "\" name=\"" + id + "\" type=\"" + type +
           "\" placeholder=\"" + escapeHtml(textOf(l, placeholder)) + "\"" + extra + ">\n";
}

}  // namespace

// Falls back per key, whereas the page builders choose one entry for the whole page. For example,
// "fr" with "submit_btn" gives "Send to TV".
std::string _getTranslation(std::string_view language, std::string_view key) {
    if (const PageLanguage* entry = languageEntry(language)) {
        std::string_view text = textOf(*entry, key);
        // An empty text counts as missing, so a gap in a known language also reaches the English
        // lookup.
        if (!text.empty()) {
            return std::string(text);
        }
    }
    return std::string(textOf(*languageEntry("en"), key));
}

std::string _buildHtmlForm(std::string_view language) {
    const PageLanguage& l = pageLanguage(language);
    std::string page = head(l, "title", 480);
    // The starting markup must agree with the script's idea of the M3U tab: that tab is active,
    // the hidden type is "m3u" and only the other group is hidden. The script does not call
    // selectTab on load.
    page += "<body>\n<div class=\"card\">\n<h1>Valdora IPTV</h1>\n<p>" +
            escapeHtml(textOf(l, "subtitle")) + "</p>\n<div class=\"tabs\">\n" +
            "<button type=\"button\" class=\"tab active\" id=\"tab-m3u\">" +
            escapeHtml(textOf(l, "m3u_tab")) + "</button>\n" +
            "<button type=\"button\" class=\"tab\" id=\"tab-xtream\">" +
            escapeHtml(textOf(l, "xtream_tab")) + "</button>\n</div>\n<form id=\"form\">\n" +
            "<input type=\"hidden\" id=\"type\" name=\"type\" value=\"m3u\">\n";
    // The browser enforces the four digits through the pattern before onsubmit runs; the script
    // itself checks only the length.
    page += field(l, "pin", "text", "pin_label", "pin_placeholder",
                  " maxlength=\"4\" pattern=\"[0-9]{4}\" inputmode=\"numeric\" required");
    page += field(l, "name", "text", "profile_name", "profile_name_placeholder", " required");
    // No "required" here or in the group below: the script sets it on load and again at each tab
    // change.
    page += "<div id=\"group-m3u\">\n" + field(l, "m3uUrl", "url", "m3u_label", "m3u_placeholder") +
            "</div>\n";
    page += "<div id=\"group-xtream\" class=\"hidden\">\n" +
            field(l, "server", "url", "server_label", "server_placeholder") +
            field(l, "user", "text", "user_label", "user_placeholder") +
            field(l, "pass", "password", "pass_label", "pass_placeholder") + "</div>\n";
    // The script comes after the form because it looks up elements as soon as it runs, and the two
    // variables come before kScript, which reads them. These texts use jsString, since HTML
    // entities are not decoded inside a script element.
    page += "<button type=\"submit\" class=\"send\" id=\"send\">" +
            escapeHtml(textOf(l, "submit_btn")) + "</button>\n</form>\n</div>\n<script>\n" +
            "var CHALLENGE = " + jsString(kChallengeWord) +
            ";\nvar TEXT_INVALID_PIN = " + jsString(textOf(l, "invalid_pin")) + ";\n" +
            std::string(kScript) + "</script>\n</body>\n</html>\n";
    return page;
}

// Has to be a complete document: the form's script passes the text of a successful reply to
// document.write after document.open, which discards the form page with its styles.
std::string _buildSuccessPage(std::string_view language) {
    const PageLanguage& l = pageLanguage(language);
    return head(l, "success_title", 400) +
           "<body>\n<div class=\"card\">\n<div class=\"check\">✓</div>\n<h1 id=\"done\">" +
           escapeHtml(textOf(l, "success_title")) + "</h1>\n<p>" +
           escapeHtml(textOf(l, "success_desc")) + "</p>\n</div>\n</body>\n</html>\n";
}

}  // namespace valdora::quicksetup
