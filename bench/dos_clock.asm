; CLOCK: writes DOS's clock (INT 21h 2Ch) to standard output as
; "HH MM SS CC" and CR LF, the hundredths last: run before and after a step
; of a batch, it times the step inside DOS, whatever DOS's start cost.
        org 100h
        mov ah, 2Ch
        int 21h
        mov di, text
        mov al, ch
        call two
        mov al, cl
        call two
        mov al, dh
        call two
        mov al, dl
        call two
        mov word [di-1], 0A0Dh
        mov ah, 40h
        mov bx, 1
        mov cx, 13
        mov dx, text
        int 21h
        mov ax, 4C00h
        int 21h
; AL as two digits and a space at DI.
two:    aam
        add ax, '00'
        xchg al, ah
        stosw
        mov al, ' '
        stosb
        ret
text    times 13 db 0
