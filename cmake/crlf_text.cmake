# crlf_text(FROM TO): FROM's text written to TO with CR LF line ends, as
# DOS, Notepad and cmd.exe read it; lines already ended so stay as they are.
# Included by the scripts that make the Windows and DOS packages.
function(crlf_text from to)
  file(READ ${from} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${to} "${text}")
endfunction()
