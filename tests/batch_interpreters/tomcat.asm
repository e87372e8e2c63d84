; TOMCAT.COM, the door's stand-in for DOS: appends its command tail (the
; bytes after the program's name, as the command interpreter passed them)
; and a CR LF to TAILS.TXT in the current directory. Assembled with nasm.
        org     100h

        mov     ax, 3D01h               ; open TAILS.TXT for writing
        mov     dx, tails
        int     21h
        jnc     append
        mov     ah, 3Ch                 ; or create it
        xor     cx, cx
        int     21h
        jc      failed
append: mov     bx, ax
        mov     ax, 4202h               ; to its end
        xor     cx, cx
        xor     dx, dx
        int     21h
        mov     ah, 40h                 ; the tail: its length is at 80h
        xor     ch, ch
        mov     cl, [80h]
        mov     dx, 81h
        int     21h
        mov     ah, 40h
        mov     cx, 2
        mov     dx, crlf
        int     21h
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h
failed: mov     ax, 4C01h
        int     21h

tails   db      'TAILS.TXT', 0
crlf    db      13, 10
