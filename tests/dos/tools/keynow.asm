; KEYNOW: puts a blank in the BIOS's keyboard buffer at once, a key typed
; ahead.
        org 100h
        mov ah, 05h
        mov cx, 3920h
        int 16h
        mov ax, 4C00h
        int 21h
